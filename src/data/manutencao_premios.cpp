#include "data/manutencao_premios.h"

#include "data/connection.h"
#include "platform/runtime.h"

#include <QVariant>

namespace data {

namespace {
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

void gravarPremios(const Location &where, const std::vector<LinhaPremio> &linhas)
{
    std::vector<qint32> dorvos;
    dorvos.reserve(linhas.size());
    for (const LinhaPremio &linha : linhas)
        dorvos.push_back(rt::CLng(linha.dorvos));

    inTransaction(where, [&](Connection &c) {
        c.exec(QStringLiteral("DELETE FROM prémios"));
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            Query insert = c.query(QStringLiteral("INSERT INTO prémios (descrição, Dorvos) VALUES (?, ?)"));
            insert.bind(linhas[i].descricao).bind(dorvos[i]).exec();
            insert.finish();
        }
    });
}

} // namespace data
