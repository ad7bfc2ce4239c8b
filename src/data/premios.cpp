#include "data/premios.h"

#include "data/cartoes.h"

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

Desconto descontarPremio(const Location &where, const QString &codigo, qint32 custo, const QString &descricao)
{
    return noPrimeiroCartao<Desconto>(where, codigo, [&](Connection &c, const QVariant &id) {
        Desconto d;
        // The balance test is made on the stored row by the update itself, so two workstations
        // redeeming on one card can never take it below zero. A Null balance never passes.
        const auto card = c.query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos - ?"
                                                 " WHERE ID = ? AND Dorvos >= ? RETURNING Dorvos"))
                              .bind(custo)
                              .bind(id)
                              .bind(custo)
                              .exec()
                              .first();
        if (!card) {
            d.resultado = cartaoExiste(c, id) ? Desconto::Resultado::Recusado : Desconto::Resultado::CartaoInexistente;
            return d;
        }
        d.resultado = Desconto::Resultado::Descontado;
        d.dorvos = card->at(0).toInt();

        // The first prize with the description; one deleted meanwhile is simply not counted.
        d.premioContado = c.query(QStringLiteral("UPDATE prémios SET saidas = COALESCE(saidas, 0) + 1"
                                                 " WHERE Id = (SELECT Id FROM prémios WHERE descrição = ?"
                                                 " ORDER BY Id LIMIT 1) RETURNING Id"))
                              .bind(descricao)
                              .exec()
                              .first()
                              .has_value();
        return d;
    });
}

} // namespace data
