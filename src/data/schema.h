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

// Creates whichever of the tables and the index on Código is missing.
void createSchema(Connection &c);
// Creates definições (chave, valor), the shared settings, when it is missing: for a database
// made before it, the first time a setting is written.
void criarDefinicoes(Connection &c);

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
