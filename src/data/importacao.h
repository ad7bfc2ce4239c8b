#pragma once
// Cards and prizes brought in from a CSV file (an older system's export, a spreadsheet).
//
// Cards are matched by code, prizes by description. By default nothing is written: the result
// says what would be done. aplicar writes it all in one transaction, and only when no line was
// rejected; existing codes are left alone unless actualizar, which replaces their balance and name
// (a prize's cost and stock-outs). Every card or prize written leaves its movement (kind
// importado), so the ledger still reconciles; a line equal to what is stored writes nothing, so
// a second run of the same file creates nothing new.
#include "data/database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace data {

enum class Importar { Cartoes, Premios };

struct Rejeitada {
    qint64 linha = 0;
    QString motivo;
};

struct Importacao {
    QString codificacao;
    QChar separador;
    QStringList colunasIgnoradas;
    qint64 linhas = 0;      // records read below the heading
    qint64 novos = 0;       // codes (descriptions) not in the database
    qint64 existentes = 0;  // already there
    qint64 diferentes = 0;  // of those, with a different balance or name
    qint64 alterados = 0;   // replaced (actualizar and aplicar)
    std::vector<Rejeitada> rejeitadas;
    bool aplicada = false;
};

// The longest card code the counter accepts.
inline constexpr int kMaxCodigo = 13;

Importacao importar(const Location &where, Importar oque, const QString &ficheiro, bool aplicar, bool actualizar);

} // namespace data
