#pragma once
// Backups of the dorvos database and putting one back.
//
// SQLite: the engine's online backup copies the pages within one read transaction, so the copy
// is the database at one moment while counters go on crediting (they wait for that moment at
// most, never see half a copy). PostgreSQL: pg_dump in the custom format, on a snapshot exported
// by a transaction that counts the same moment. Either way the copy is written under a temporary
// name, checked (opened, integrity, counts equal to the live database's at that moment) and only
// then given its name; a copy that fails the check is removed.
#include "data/database.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace data {

struct ContagemCopia {
    qint64 cartoes = 0;
    qint64 premios = 0;
    qint64 dorvos = 0;
    std::optional<qint64> movimentos; // none before the ledger
    int versao = 1;
    bool operator==(const ContagemCopia &) const = default;
};

struct Copia {
    QString ficheiro;
    ContagemCopia viva;   // the live database at the copy's moment
    ContagemCopia copia;  // read back from the copy
    QStringList removidas; // older copies removed by manter
};

// The name a copy gets in a folder: dorvos-AAAAMMDD-HHMMSS.mdb (SQLite) or .dump (PostgreSQL).
bool nomeDeCopia(const QString &fileName);

// Copies the database to destino: a file that must not exist yet, or an existing folder in
// which the copy is named by the date and time (UTC). manter > 0 with a folder keeps that many of
// the copies named so and removes the older ones. Raises with the path and the reason; nothing
// is left behind on failure.
Copia copiarBase(const Location &where, const QString &destino, int manter = 0);

// Opens a copy, checks it whole (indexes against tables too) and counts it. Raises NotADatabase when it is not a dorvos copy
// (or fails the check), FileNotFound when it does not exist.
ContagemCopia lerCopia(Engine engine, const QString &ficheiro);

struct Reposicao {
    QString salvaguarda; // the copy of the database as it was
    ContagemCopia copia; // what the file held
    ContagemCopia viva;  // the live database afterwards
};

// Puts a copy back in one step: checks it, copies the current database beside it first (SQLite:
// beside the database file; PostgreSQL: beside the copy), then replaces the data in one
// transaction.
Reposicao reporCopia(const Location &where, const QString &ficheiro);

// The counts of the live database, in one snapshot.
ContagemCopia contarBase(const Location &where);

} // namespace data
