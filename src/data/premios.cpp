/*
 * Implements the counter's prize operations: the whole catalogue in description order, and the
 * redemption. The redemption debits the card, counts the prize and writes its ledger row in one
 * transaction. It is wrapped by umaVez, so a lost reply or a retry with the same operation id is
 * answered from the ledger instead of debiting twice.
 */
#include "data/premios.h"

#include "data/cartoes.h"
#include "data/movimentos.h"
#include "data/schema.h"

namespace data {

QList<Premio> listarPremios(const Location &where)
{
    Connection c(where);
    // Nulls first on both engines, and equal descriptions in the order they were added.
    const auto rows = c.query(QStringLiteral("SELECT descrição, Dorvos FROM prémios"
                                             " ORDER BY descrição NULLS FIRST, Id"))
                          .exec()
                          .rows();
    QList<Premio> premios;
    premios.reserve(rows.size());
    for (const QVariantList &row : rows)
        premios.append({row.at(0).toString(), row.at(1).toInt()});
    return premios;
}

Desconto descontarPremio(const Location &where, const QString &codigo, qint32 custo, const QString &descricao,
                         const QString &operacao)
{
    const auto apply = [&] {
        return inTransaction(where, [&](Connection &c) {
            // The version is checked before any write, so an older schema raises before the card
            // is touched.
            exigirVersaoAtual(c);
            Desconto d;
            // The balance test is made on the stored row by the update itself, so two workstations
            // redeeming on one card can never take it below zero. A Null balance never passes.
            const auto card = c.query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos - ?"
                                                     " WHERE ID = (SELECT ID FROM cartões WHERE Código = ? ORDER BY ID LIMIT 1)"
                                                     " AND Dorvos >= ? RETURNING ID, Código, Dorvos"))
                                  .bind(custo)
                                  .bind(codigo)
                                  .bind(custo)
                                  .exec()
                                  .first();
            // No returned row means either no card with the code or a balance that does not pay
            // the cost. A second lookup by code tells the two apart, and nothing has been written
            // on either path.
            if (!card) {
                d.resultado = primeiroCartao(c, codigo).isNull() ? Desconto::Resultado::CartaoInexistente
                                                                 : Desconto::Resultado::Recusado;
                return d;
            }
            d.resultado = Desconto::Resultado::Descontado;
            d.dorvos = card->at(2).toInt();

            // The first prize with the description; one deleted meanwhile is simply not counted.
            const QVariant premio = c.query(QStringLiteral("UPDATE prémios SET saidas = COALESCE(saidas, 0) + 1"
                                                           " WHERE Id = (SELECT Id FROM prémios WHERE descrição = ?"
                                                           " ORDER BY Id LIMIT 1) RETURNING Id"))
                                        .bind(descricao)
                                        .exec()
                                        .scalar();
            // When the prize has been deleted, the movement keeps a null premio and saidas 0.
            d.premioContado = !premio.isNull();

            NovoMovimento m;
            m.operacao = operacao;
            m.quem = kQuemBalcao;
            m.tipo = QString::fromLatin1(tipo::Resgate);
            m.cartao = card->at(0);
            m.codigo = card->at(1);
            // Derived, not read: a balance of 50 after a cost of 20 gives antes 70. It is widened
            // to 64 bits so the sum cannot overflow.
            m.antes = qint64(d.dorvos) + custo;
            m.depois = d.dorvos;
            m.diferenca = -qint64(custo);
            m.premio = premio;
            m.descricao = descricao;
            m.custo = custo;
            m.saidas = d.premioContado ? 1 : 0;
            registarMovimento(c, m);
            return d;
        });
    };
    // Only Descontado counts as applied. A refusal still goes to the ledger, because a retry after
    // a committed debit can find the balance too small.
    return umaVez(where, operacao, apply, [](const Movimento &m) {
        Desconto d;
        d.resultado = Desconto::Resultado::Descontado;
        d.dorvos = m.depois.value_or(0);
        d.premioContado = m.saidas > 0;
        return d;
    }, [](const Desconto &d) { return d.resultado == Desconto::Resultado::Descontado; });
}

} // namespace data
