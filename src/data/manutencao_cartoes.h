#pragma once
// The card maintenance screen's operations on cartões: list a code range, save one line, delete
// one card. Each opens the database, works and closes within the call, and raises
// rt::RuntimeError with the mapped error number on failure.
#include "data/database.h"

#include <QString>

#include <optional>
#include <vector>

namespace data {

// The listing orders, numbered as the screen's option buttons.
enum OrdemCartoes : int { SemOrdem = 0, PorCodigo = 1, PorNome = 2, PorDorvos = 3 };

struct CartaoListado {
    QString codigo;
    QString nome;                 // null when the stored name is Null
    std::optional<qint32> dorvos; // empty when the stored balance is Null
    qint64 id = 0;
};

// The cards whose Código lies between de and ate (text comparison, both included), in the
// order given: by code; by name (Null names first); by dorvos, largest first (Null last).
// Any other order lists them unordered.
std::vector<CartaoListado> listarCartoes(const Location &where, const QString &de, const QString &ate, int ordem);

struct LinhaCartao {
    QString codigo;
    QString nome;
    qint32 dorvos = 0;
    std::optional<qint64> id;         // empty: a new card
    std::optional<qint32> dorvosLido; // for an id: the stored balance as this line last read or wrote it
};

// Writes one line: a new record when it has no id or no record has its id any more; otherwise an
// update of that record, made only while its stored Dorvos still equals dorvosLido, so a credit
// made since the listing is never overwritten (raises 3197, changed by another user, and writes
// nothing). Returns the id of the record written.
qint64 gravarLinhaCartao(const Location &where, const LinhaCartao &linha);

// The card with this id as it is stored now; empty when no record has it.
std::optional<CartaoListado> lerCartao(const Location &where, qint64 id);

// Whether a card has this code.
bool existeCodigo(const Location &where, const QString &codigo);

// Deletes the card with this id; false when no record has it.
bool eliminarCartao(const Location &where, qint64 id);

} // namespace data
