#pragma once
// The prize screen's operations on prémios: list the catalogue, and rewrite it as a whole. Each
// opens the database, works and closes within the call, and raises rt::RuntimeError with the
// mapped error number on failure.
#include "data/database.h"

#include <QString>

#include <optional>
#include <vector>

namespace data {

// The listing orders, numbered as the screen's option buttons.
enum OrdemPremios : int { PremiosPorDescricao = 1, PremiosPorDorvos = 2, PremiosPorSaidas = 3 };

struct PremioListado {
    QString descricao;            // null when the stored description is Null
    std::optional<qint32> dorvos; // empty when Null
    std::optional<qint32> saidas; // empty when Null
    qint64 id = 0;
};

// Every prize, in the order given: by description (Null first); by dorvos, cheapest first (Null
// first); by stock-outs, most first (Null last). Ties go by Id. Any other order lists them unordered.
std::vector<PremioListado> listarPremios(const Location &where, int ordem);

struct LinhaPremio {
    QString descricao;
    QString dorvos; // as typed: converted here
};

// Replaces the whole table by these lines, in this order: each a new record with its description
// and its dorvos converted by rt::CLng (the locale's separators, halves to even), so stock-outs
// start again at 0 under new ids. Every conversion is made before the table is touched (13 for a
// text that is no number, 6 out of range), and the delete and the inserts are one transaction:
// a failure part-way leaves the table as it was.
// The save is recorded in the ledger, once for the operation id.
void gravarPremios(const Location &where, const std::vector<LinhaPremio> &linhas, const QString &operacao);

} // namespace data
