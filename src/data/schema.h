#pragma once
// The tables of the dorvos database and the administrator's operations on them.
//
// Names: cartões (ID, Código, Nome, Dorvos) and prémios (Id, descrição, Dorvos, saidas).
// PostgreSQL keeps them lower-case (created unquoted), so any ASCII case works in statements;
// SQLite folds ASCII case only, so write the accented letters lower-case as here ("cartões",
// "Código", "descrição", never "CARTÕES"). Codes and descriptions compare and sort byte-wise on
// both engines (SQLite BINARY, PostgreSQL COLLATE "C"). Nulls sort first on SQLite and last on
// PostgreSQL: write NULLS FIRST where a listing depends on it.
#include "data/database.h"

#include <QtGlobal>

namespace data {

class Connection;

// The schema this program writes: 1 is the tables cartões and prémios alone (a database made
// before the ledger); 2 adds definições (versão) and movimentos.
inline constexpr int kVersaoEsquema = 2;

// Creates whichever of the tables, indexes and triggers is missing, and records kVersaoEsquema.
void createSchema(Connection &c);
// Creates definições (chave, valor), the shared settings, when it is missing: for a database
// made before it, the first time a setting is written.
void criarDefinicoes(Connection &c);

// The indexes the report reads along; they change no data, so a database without them is still
// current (upgrade adds them).
void criarIndicesDoRelatorio(Connection &c);

// The version recorded in definições; 1 when there is none.
int versaoEsquema(Connection &c);
// Raises WrongSchemaVersion, naming the command that upgrades an older database, unless the
// database has kVersaoEsquema. Every writing operation calls it first; a database found current
// is not asked again by this process.
void exigirVersaoAtual(Connection &c);
void esquecerVersoesVerificadas(); // tests that replace a database under the same name

struct Atualizacao {
    int de = 0;        // the version found
    int para = 0;      // the version left
    qint64 aberturas = 0; // opening-balance movements written
    bool indices = false; // a current database: the report's indexes were added or replaced
};
// Brings an older database to kVersaoEsquema in one transaction: adds the ledger and one
// opening-balance movement per card (and per prize with stock-outs). A current database is left
// as it is; a newer one raises WrongSchemaVersion.
Atualizacao atualizarBase(const Location &where);

// Writes the opening movements of every card and of every prize with stock-outs (upgrade, demo).
qint64 registarAberturas(Connection &c);

enum class InitResult { Created, Completed, AlreadyPresent };

// SQLite: creates the file when it is missing or empty, or fills a valid SQLite file that has no
// tables; a file that already has tables raises 3010, one that is not SQLite 3343, a missing
// folder 3044. PostgreSQL: creates whichever table is missing.
InitResult initDatabase(const Location &where);

struct Contagem {
    qint64 cartoes = 0;
    qint64 premios = 0;
    qint64 dorvos = 0; // sum of the cards' balances
};
// Counts the rows, reading every field of both tables (a table without them raises).
Contagem contar(const Location &where);

} // namespace data
