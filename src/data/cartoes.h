#pragma once
// Operations on the table cartões. Each opens the database, works and closes within the call,
// and raises rt::RuntimeError with the mapped error number on failure.
#include "data/connection.h"
#include "data/database.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace data {

// The statement that finds the first card (lowest ID) with a code, one bound value; it runs on
// the index on Código. primeiroCartao runs it: the card's ID, or a null QVariant.
QString sqlPrimeiroCartao();
QVariant primeiroCartao(Connection &c, const QString &codigo);

// Whether the card with the ID is still in the table (another workstation may have deleted it).
bool cartaoExiste(Connection &c, const QVariant &id);

// Runs work(c, id) in one transaction on the first card whose Código equals codigo and returns
// its result; when no card has the code, nothing is written and the result is R's default.
template <typename R, typename Work>
R noPrimeiroCartao(const Location &where, const QString &codigo, Work work)
{
    return inTransaction(where, [&](Connection &c) -> R {
        const QVariant id = primeiroCartao(c, codigo);
        if (id.isNull())
            return R{};
        return work(c, id);
    });
}

struct Credito {
    bool encontrado = false;
    qint32 dorvos = 0; // balance after the credit, computed in the database from the stored row
    QString nome;      // the stored name when it was not blank, else the typed one (now stored)
};

// Credits a sale to the first card whose Código equals codigo, with its movement, once for the
// operation id: a retry with the same id (or a commit whose reply was lost) answers from the
// ledger and changes nothing more. The typed name is stored only when the stored one is blank.
// A result outside 32 bits raises 6 and writes nothing.
Credito creditarCartao(const Location &where, const QString &codigo, qint32 dorvos,
                       const QString &nomeDigitado, const QString &operacao);

// The stored name of the card with the id (null when none, or no id).
QVariant nomeDoCartao(const Location &where, const std::optional<qint64> &id);

} // namespace data
