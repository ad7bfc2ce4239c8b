/*
 * Prize maintenance lists prémios through one query, keeping Null columns apart from 0, and
 * rewrites the whole table. gravarPremios converts every typed amount first, then deletes the
 * table, inserts each line and records one movement of kind Premios, all in one transaction. The
 * whole save is handed to umaVez under the operation id, so that a movement already recorded for
 * that id can show it was done.
 */
#include "data/manutencao_premios.h"

#include "data/connection.h"
#include "data/movimentos.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QVariant>

namespace data {

namespace {
// Null becomes an empty optional, so a prize with no cost or stock-outs is not listed as 0.
std::optional<qint32> nullableInt(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}
} // namespace

std::vector<PremioListado> listarPremios(const Location &where, int ordem)
{
    QString sql = QStringLiteral("SELECT descrição, Dorvos, saidas, Id FROM prémios");
    switch (ordem) {
    case PremiosPorDescricao:
        sql += QStringLiteral(" ORDER BY descrição NULLS FIRST, Id");
        break;
    case PremiosPorDorvos:
        sql += QStringLiteral(" ORDER BY Dorvos NULLS FIRST, Id");
        break;
    case PremiosPorSaidas:
        sql += QStringLiteral(" ORDER BY saidas DESC NULLS LAST, Id");
        break;
    // Any number outside 1 to 3 adds no ORDER BY.
    default:
        break;
    }

    Connection c(where);
    Query q = c.query(sql);
    q.exec();
    std::vector<PremioListado> prizes;
    while (q.next()) {
        PremioListado prize;
        prize.descricao = q.value(0).toString();
        prize.dorvos = nullableInt(q.value(1));
        prize.saidas = nullableInt(q.value(2));
        prize.id = q.value(3).toLongLong();
        prizes.push_back(std::move(prize));
    }
    q.finish();
    return prizes;
}

void gravarPremios(const Location &where, const std::vector<LinhaPremio> &linhas, const QString &operacao)
{
    // A failing rt::CLng raises here, before any transaction is opened, so a bad amount leaves the
    // table untouched.
    std::vector<qint32> dorvos;
    dorvos.reserve(linhas.size());
    for (const LinhaPremio &linha : linhas)
        dorvos.push_back(rt::CLng(linha.dorvos));

    // The new prizes start at 0 stock-outs, so only the save itself is recorded: its movement is
    // what tells a retry that the table was already written.
    const auto apply = [&] {
        inTransaction(where, [&](Connection &c) {
            // Called before the delete, so a raise from it happens before any row is removed.
            exigirVersaoAtual(c);
            c.exec(QStringLiteral("DELETE FROM prémios"));
            for (std::size_t i = 0; i < linhas.size(); ++i) {
                // Only description and dorvos are given; saidas and Id are left to the table.
                Query insert = c.query(QStringLiteral("INSERT INTO prémios (descrição, Dorvos) VALUES (?, ?)"));
                insert.bind(linhas[i].descricao).bind(dorvos[i]).exec();
                insert.finish();
            }
            NovoMovimento m;
            m.operacao = operacao;
            m.quem = kQuemSupervisor;
            m.tipo = QString::fromLatin1(tipo::Premios);
            m.nota = QStringLiteral("%1 prémios").arg(linhas.size());
            registarMovimento(c, m);
        });
        return true;
    };
    // The check passed to umaVez accepts any movement found for the operation id as proof that the
    // save already happened.
    umaVez(where, operacao, apply, [](const Movimento &) { return true; });
}

} // namespace data
