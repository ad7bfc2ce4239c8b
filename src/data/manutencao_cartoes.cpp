/*
 * The card maintenance operations run plain SQL on cartões, each opening its own Connection for
 * the call. Listing and reading build CartaoListado values from the same four columns (Código,
 * Nome, Dorvos, ID), keeping a Null balance apart from 0. Saving and deleting run inside
 * inTransaction. A save is an update guarded by the balance the line last read, and it falls back
 * to an insert when the id no longer exists.
 */
#include "data/manutencao_cartoes.h"

#include "data/cartoes.h"
#include "data/connection.h"
#include "platform/runtime.h"

#include <QMetaType>
#include <QVariant>

namespace data {

namespace {
// An empty value binds a Null typed as Int, so the guard in gravarLinhaCartao compares against
// Null rather than 0.
QVariant nullableInt(const std::optional<qint32> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}
} // namespace

std::vector<CartaoListado> listarCartoes(const Location &where, const QString &de, const QString &ate, int ordem)
{
    // The id breaks ties, so equal names or balances list alike on every engine.
    QString sql = QStringLiteral("SELECT Código, Nome, Dorvos, ID FROM cartões WHERE Código BETWEEN ? AND ?");
    switch (ordem) {
    case PorCodigo:
        sql += QStringLiteral(" ORDER BY Código, ID");
        break;
    case PorNome:
        sql += QStringLiteral(" ORDER BY Nome NULLS FIRST, ID");
        break;
    case PorDorvos:
        sql += QStringLiteral(" ORDER BY Dorvos DESC NULLS LAST, ID");
        break;
    // SemOrdem and any other number add no ORDER BY, so rows come in whatever order the engine
    // yields.
    default:
        break;
    }

    Connection c(where);
    Query q = c.query(sql);
    q.bind(de).bind(ate).exec();
    std::vector<CartaoListado> cards;
    while (q.next()) {
        CartaoListado card;
        card.codigo = q.value(0).toString();
        card.nome = q.value(1).toString();
        const QVariant dorvos = q.value(2);
        // A Null balance leaves dorvos empty, so it is not shown as 0.
        if (!dorvos.isNull())
            card.dorvos = dorvos.toInt();
        card.id = q.value(3).toLongLong();
        cards.push_back(std::move(card));
    }
    q.finish();
    return cards;
}

qint64 gravarLinhaCartao(const Location &where, const LinhaCartao &linha)
{
    return inTransaction(where, [&](Connection &c) -> qint64 {
        if (linha.id) {
            // The second condition lets a stored Null balance match an empty dorvosLido; the CAST
            // gives the bare parameter a type the engine can test with IS NULL.
            Query update = c.query(QStringLiteral(
                "UPDATE cartões SET Código = ?, Nome = ?, Dorvos = ? WHERE ID = ?"
                " AND (Dorvos = ? OR (Dorvos IS NULL AND CAST(? AS INTEGER) IS NULL))"));
            update.bind(linha.codigo).bind(linha.nome).bind(linha.dorvos).bind(*linha.id);
            // dorvosLido is bound twice, once for the equality and once for the Null test.
            update.bind(nullableInt(linha.dorvosLido)).bind(nullableInt(linha.dorvosLido)).exec();
            const int changed = update.numRowsAffected();
            update.finish();
            // Example: listed with 10 dorvos, then credited to 15 elsewhere: Dorvos = 10 fails,
            // changed is 0, the record still exists and the error is raised.
            if (changed > 0)
                return *linha.id;
            // Not updated: either the card changed since it was read, or it is gone.
            const bool exists = c.query(QStringLiteral("SELECT ID FROM cartões WHERE ID = ?"))
                                    .bind(*linha.id)
                                    .exec()
                                    .first()
                                    .has_value();
            // When the record is gone, control falls through to the insert, and the line comes
            // back under the new id.
            if (exists)
                rt::raise(ChangedByOtherUser, QStringLiteral("O cartão foi alterado noutro posto depois de listado."));
        }
        return c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES (?, ?, ?) RETURNING ID"))
            .bind(linha.codigo)
            .bind(linha.nome)
            .bind(linha.dorvos)
            .exec()
            .scalar()
            .toLongLong();
    });
}

std::optional<CartaoListado> lerCartao(const Location &where, qint64 id)
{
    Connection c(where);
    const auto row =
        c.query(QStringLiteral("SELECT Código, Nome, Dorvos, ID FROM cartões WHERE ID = ?")).bind(id).exec().first();
    if (!row)
        return std::nullopt;
    CartaoListado card;
    card.codigo = row->at(0).toString();
    card.nome = row->at(1).toString();
    if (!row->at(2).isNull())
        card.dorvos = row->at(2).toInt();
    card.id = row->at(3).toLongLong();
    return card;
}

bool existeCodigo(const Location &where, const QString &codigo)
{
    Connection c(where);
    return !primeiroCartao(c, codigo).isNull();
}

bool eliminarCartao(const Location &where, qint64 id)
{
    return inTransaction(where, [&](Connection &c) {
        Query q = c.query(QStringLiteral("DELETE FROM cartões WHERE ID = ?"));
        q.bind(id).exec();
        // No record with this id affects no row and gives false.
        const bool deleted = q.numRowsAffected() > 0;
        q.finish();
        return deleted;
    });
}

} // namespace data
