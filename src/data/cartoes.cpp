#include "data/cartoes.h"

#include "platform/runtime.h"

namespace data {

QString sqlPrimeiroCartao()
{
    // The index on Código holds equal codes in ID order: no sort, no table scan.
    return QStringLiteral("SELECT ID FROM cartões WHERE Código = ? ORDER BY ID LIMIT 1");
}

QVariant primeiroCartao(Connection &c, const QString &codigo)
{
    return c.query(sqlPrimeiroCartao()).bind(codigo).exec().scalar();
}

bool cartaoExiste(Connection &c, const QVariant &id)
{
    return c.query(QStringLiteral("SELECT ID FROM cartões WHERE ID = ?")).bind(id).exec().first().has_value();
}

Credito creditarCartao(const Location &where, const QString &codigo, qint32 dorvos, const QString &nomeDigitado)
{
    return noPrimeiroCartao<Credito>(where, codigo, [&](Connection &c, const QVariant &id) {
        Credito credito;
        // The balance is worked out from the stored row, so concurrent credits never get lost.
        // A blank stored name (Null, empty or spaces) takes the typed one.
        auto update = c.query(QStringLiteral(
            "UPDATE cartões SET Dorvos = COALESCE(Dorvos, 0) + ?,"
            " Nome = CASE WHEN TRIM(COALESCE(Nome, '')) = '' THEN ? ELSE Nome END"
            " WHERE ID = ? AND CAST(COALESCE(Dorvos, 0) AS BIGINT) + ? BETWEEN -2147483648 AND 2147483647"
            " RETURNING Dorvos, Nome"));
        const auto row = update.bind(dorvos).bind(nomeDigitado).bind(id).bind(qint64(dorvos)).exec().first();
        if (!row) {
            if (!cartaoExiste(c, id))
                return credito; // deleted meanwhile by another workstation
            rt::raise(rt::Overflow, QStringLiteral("O saldo do cartão %1 ficaria fora dos limites.").arg(codigo));
        }
        credito.encontrado = true;
        credito.dorvos = qint32(row->at(0).toLongLong());
        credito.nome = row->at(1).toString();
        return credito;
    });
}

} // namespace data
