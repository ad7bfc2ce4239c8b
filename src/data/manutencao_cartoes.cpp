#include "data/manutencao_cartoes.h"

#include "data/cartoes.h"
#include "data/connection.h"
#include "data/movimentos.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QMetaType>
#include <QVariant>

namespace data {

namespace {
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
        if (!dorvos.isNull())
            card.dorvos = dorvos.toInt();
        card.id = q.value(3).toLongLong();
        cards.push_back(std::move(card));
    }
    q.finish();
    return cards;
}

qint64 gravarLinhaCartao(const Location &where, const LinhaCartao &linha, const QString &operacao)
{
    const auto apply = [&] {
        return inTransaction(where, [&](Connection &c) -> qint64 {
            exigirVersaoAtual(c);
            NovoMovimento m;
            m.operacao = operacao;
            m.quem = kQuemSupervisor;
            m.codigo = linha.codigo;
            m.depois = linha.dorvos;
            if (linha.id) {
                Query update = c.query(QStringLiteral(
                    "UPDATE cartões SET Código = ?, Nome = ?, Dorvos = ? WHERE ID = ?"
                    " AND (Dorvos = ? OR (Dorvos IS NULL AND CAST(? AS INTEGER) IS NULL))"));
                update.bind(linha.codigo).bind(linha.nome).bind(linha.dorvos).bind(*linha.id);
                update.bind(nullableInt(linha.dorvosLido)).bind(nullableInt(linha.dorvosLido)).exec();
                const int changed = update.numRowsAffected();
                update.finish();
                if (changed > 0) {
                    // The update matched the balance as read, so that is the balance before.
                    m.tipo = QString::fromLatin1(tipo::Alterado);
                    m.cartao = *linha.id;
                    m.antes = nullableInt(linha.dorvosLido);
                    m.diferenca = qint64(linha.dorvos) - linha.dorvosLido.value_or(0);
                    registarMovimento(c, m);
                    return *linha.id;
                }
                // Not updated: either the card changed since it was read, or it is gone.
                if (cartaoExiste(c, *linha.id))
                    rt::raise(ChangedByOtherUser, QStringLiteral("O cartão foi alterado noutro posto depois de listado."));
            }
            const qint64 id = c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES (?, ?, ?) RETURNING ID"))
                                  .bind(linha.codigo)
                                  .bind(linha.nome)
                                  .bind(linha.dorvos)
                                  .exec()
                                  .scalar()
                                  .toLongLong();
            m.tipo = QString::fromLatin1(tipo::Criado);
            m.cartao = id;
            m.diferenca = linha.dorvos;
            registarMovimento(c, m);
            return id;
        });
    };
    return umaVez(where, operacao, apply, [](const Movimento &m) { return m.cartao.value_or(0); });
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

bool eliminarCartao(const Location &where, qint64 id, const QString &operacao)
{
    const auto apply = [&] {
        return inTransaction(where, [&](Connection &c) {
            exigirVersaoAtual(c);
            const auto row = c.query(QStringLiteral("DELETE FROM cartões WHERE ID = ? RETURNING Código, Dorvos"))
                                 .bind(id)
                                 .exec()
                                 .first();
            if (!row)
                return false;
            NovoMovimento m;
            m.operacao = operacao;
            m.quem = kQuemSupervisor;
            m.tipo = QString::fromLatin1(tipo::Eliminado);
            m.cartao = id;
            m.codigo = row->at(0);
            m.antes = row->at(1);
            m.diferenca = -row->at(1).toLongLong();
            registarMovimento(c, m);
            return true;
        });
    };
    return umaVez(where, operacao, apply, [](const Movimento &) { return true; }, [](bool deleted) { return deleted; });
}

} // namespace data
