#pragma once
// Operations of the counter on the prize catalogue: the picker's list and the redemption.
// Each opens the database, works and closes within the call, and raises rt::RuntimeError with
// the mapped error number on failure.
#include "data/database.h"

#include <QList>
#include <QString>

namespace data {

struct Premio {
    QString descricao; // a Null description reads as empty
    qint32 dorvos = 0; // the cost; a Null cost reads as 0
};

// The whole catalogue in description order (equal descriptions by Id).
QList<Premio> listarPremios(const Location &where);

struct Desconto {
    enum class Resultado {
        CartaoInexistente, // no card with the code: nothing written
        Recusado,          // the balance (Null counts as too little) does not pay the cost
        Descontado,
    };
    Resultado resultado = Resultado::CartaoInexistente;
    qint32 dorvos = 0;          // the card's balance after the debit (Descontado only)
    bool premioContado = false; // a prize with the description got one more saida
};

// Debits custo from the first card whose Código equals codigo, only while its stored balance
// pays it, and counts one more saida of the first prize whose descrição equals descricao.
// Both rows change in one transaction: on any error neither does. A prize no longer in the
// catalogue leaves the debit standing, uncounted. The movement is written in the same
// transaction, once for the operation id: a retry with the same id answers from the ledger.
Desconto descontarPremio(const Location &where, const QString &codigo, qint32 custo, const QString &descricao,
                         const QString &operacao);

} // namespace data
