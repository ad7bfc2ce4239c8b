#include "data/relatorio.h"

#include "data/connection.h"
#include "data/movimentos.h"
#include "platform/runtime.h"

#include <QHash>

namespace data {

namespace {

// SQLite keeps quando as ISO text: its first ten characters are the day, and the indexes are
// built on that very expression so that the grouping walks an index instead of sorting.
const QString kDiaSqlite = QStringLiteral("substr(quando, 1, 10)");

QString rangeSqlite() { return QStringLiteral(" %1 >= ? AND %1 <= ?").arg(kDiaSqlite); }

// The credits by card and the redemptions by prize read quando itself on both engines (SQLite
// along its card index and its partial index of redemptions, which hold quando).
const QString kRange = QStringLiteral(" quando >= ? AND quando < ?");
void bindDayRange(Query &q, QDate de, QDate ate)
{
    q.bind(de.toString(Qt::ISODate));
    q.bind(ate.addDays(1).toString(Qt::ISODate));
}

// The sums of each day of the range, folded into periods afterwards (a year is 365 rows).
// SQLite: one row per day and type, along movimentos_dias in index order (no sorting, and one
// SUM per row instead of three CASEs). PostgreSQL: a range of the index on quando per day,
// summed without a hash table of the whole year; each row is (day, credited, redeemed, sum).
QString daysSql(Engine engine)
{
    if (engine == Engine::PostgreSQL)
        return QStringLiteral(
            "SELECT to_char(d, 'YYYY-MM-DD'), s.c, s.r, s.t"
            " FROM generate_series(CAST(? AS timestamp), CAST(? AS timestamp), interval '1 day') AS d,"
            " LATERAL (SELECT SUM(diferença) FILTER (WHERE tipo = 'credito') AS c,"
            " -SUM(diferença) FILTER (WHERE tipo = 'resgate') AS r, SUM(diferença) AS t FROM movimentos"
            " WHERE quando >= d AND quando < d + interval '1 day') AS s WHERE s.t IS NOT NULL");
    return QStringLiteral("SELECT %1, tipo, SUM(diferença) FROM movimentos WHERE%2 GROUP BY %1, tipo")
        .arg(kDiaSqlite, rangeSqlite());
}

QDate dayOf(const QVariant &v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDate nextPeriod(QDate d, Agrupamento por)
{
    switch (por) {
    case Agrupamento::Dia:
        return d.addDays(1);
    case Agrupamento::Semana:
        return d.addDays(7);
    case Agrupamento::Mes:
        return d.addMonths(1);
    }
    return d.addDays(1);
}

} // namespace

QDate inicioDoPeriodo(QDate d, Agrupamento por)
{
    switch (por) {
    case Agrupamento::Dia:
        return d;
    case Agrupamento::Semana:
        return d.addDays(1 - d.dayOfWeek());
    case Agrupamento::Mes:
        return QDate(d.year(), d.month(), 1);
    }
    return d;
}

QString nomeDoAgrupamento(Agrupamento por)
{
    switch (por) {
    case Agrupamento::Dia:
        return QStringLiteral("dia");
    case Agrupamento::Semana:
        return QStringLiteral("semana");
    case Agrupamento::Mes:
        return QStringLiteral("mês");
    }
    return {};
}

Relatorio relatorio(const Location &where, QDate de, QDate ate, Agrupamento por)
{
    if (!de.isValid() || !ate.isValid() || de > ate)
        rt::raise(rt::InvalidCall, QStringLiteral("O período do relatório não é válido: a data inicial tem de ser"
                                                  " igual ou anterior à final."));
    Relatorio r;
    r.de = de;
    r.ate = ate;
    r.por = por;
    r.inactivosDesde = ate.addDays(1).addMonths(-12);

    Connection c(where);
    const Engine engine = c.engine();
    c.beginRead();
    if (engine == Engine::PostgreSQL) {
        // For this transaction only: compiling the plans took longer than running them, and the
        // sums per card (one entry per card) spilled to disk with the default memory. A year of
        // movements is read from memory, not from a spinning disk: at the default page cost the
        // planner read the whole table and summed the credits by card in a hash table, half again
        // as long as the walk along the card index.
        c.exec(QStringLiteral("SET LOCAL jit = off"));
        c.exec(QStringLiteral("SET LOCAL work_mem = '64MB'"));
        c.exec(QStringLiteral("SET LOCAL random_page_cost = 1.1"));
    }

    Query opening = c.query(engine == Engine::SQLite
                                ? QStringLiteral("SELECT COALESCE(SUM(diferença), 0) FROM movimentos WHERE %1 < ?")
                                      .arg(kDiaSqlite)
                                : QStringLiteral("SELECT COALESCE(SUM(diferença), 0) FROM movimentos WHERE quando < ?"));
    r.saldoInicial = opening.bind(de.toString(Qt::ISODate)).exec().scalar().toLongLong();

    struct Sums {
        qint64 creditados = 0, resgatados = 0, diferenca = 0;
    };
    QHash<QDate, Sums> sums;
    Query days = c.query(daysSql(engine));
    days.bind(de.toString(Qt::ISODate)).bind(ate.toString(Qt::ISODate));
    for (const QVariantList &row : days.exec().rows()) {
        Sums &s = sums[inicioDoPeriodo(dayOf(row.at(0)), por)];
        if (engine == Engine::PostgreSQL) {
            s.creditados += row.at(1).toLongLong();
            s.resgatados += row.at(2).toLongLong();
            s.diferenca += row.at(3).toLongLong();
            continue;
        }
        const QString kind = row.at(1).toString();
        const qint64 soma = row.at(2).toLongLong();
        if (kind == QLatin1String(tipo::Credito))
            s.creditados += soma;
        else if (kind == QLatin1String(tipo::Resgate))
            s.resgatados -= soma;
        s.diferenca += soma;
    }

    qint64 saldo = r.saldoInicial;
    for (QDate p = inicioDoPeriodo(de, por); p <= ate; p = nextPeriod(p, por)) {
        const Sums s = sums.value(p);
        saldo += s.diferenca;
        r.periodos.push_back({std::max(p, de), std::min(nextPeriod(p, por).addDays(-1), ate), s.creditados,
                              s.resgatados, saldo});
        r.creditados += s.creditados;
        r.resgatados += s.resgatados;
    }
    r.saldoFinal = saldo;

    Query prizes = c.query(QStringLiteral("SELECT descrição, COUNT(*), -SUM(diferença) FROM movimentos"
                                          " WHERE tipo = 'resgate' AND%1 GROUP BY descrição"
                                          " ORDER BY 2 DESC, 3 DESC, 1")
                               .arg(kRange));
    bindDayRange(prizes, de, ate);
    for (const QVariantList &row : prizes.exec().rows())
        r.premios.push_back({row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toLongLong()});

    // A card deleted since keeps the code its movements recorded.
    Query cards = c.query(QStringLiteral(
        "SELECT t.cartão, COALESCE(k.Código, (SELECT m.código FROM movimentos m WHERE m.cartão = t.cartão"
        " ORDER BY m.id DESC LIMIT 1)), k.Nome, t.s, t.n"
        " FROM (SELECT cartão, SUM(diferença) AS s, COUNT(*) AS n FROM movimentos"
        " WHERE tipo = 'credito' AND%1 GROUP BY cartão ORDER BY 2 DESC, 1 LIMIT %2) AS t"
        " LEFT JOIN cartões k ON k.ID = t.cartão ORDER BY t.s DESC, t.cartão")
                              .arg(kRange)
                              .arg(kCartoesNoRelatorio));
    bindDayRange(cards, de, ate);
    for (const QVariantList &row : cards.exec().rows())
        r.cartoes.push_back({row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toString(),
                             row.at(3).toLongLong(), row.at(4).toLongLong()});

    // Idle as the report's last day saw it: movements after it do not count, and a card whose
    // movements all come later did not exist yet. Each card's last movement is one backward seek
    // on (cartão, quando), taken once per card (a subquery in WHERE and ORDER BY ran it again).
    const QString last = QStringLiteral("(SELECT MAX(m.quando) FROM movimentos m WHERE m.cartão = k.ID AND m.quando < ?)");
    Query idle = c.query(QStringLiteral(
        "WITH t AS MATERIALIZED (SELECT k.ID, k.Código, k.Nome, k.Dorvos, %1 AS u FROM cartões k)"
        " SELECT t.ID, t.Código, t.Nome, t.Dorvos, %2 FROM t"
        " WHERE t.u < ? OR (t.u IS NULL AND NOT EXISTS (SELECT 1 FROM movimentos m WHERE m.cartão = t.ID))"
        " ORDER BY t.u NULLS FIRST, t.Código, t.ID")
                             .arg(last, engine == Engine::SQLite ? QStringLiteral("t.u")
                                                                 : QStringLiteral("to_char(t.u, 'YYYY-MM-DD')")));
    idle.bind(ate.addDays(1).toString(Qt::ISODate)).bind(r.inactivosDesde.toString(Qt::ISODate));
    for (const QVariantList &row : idle.exec().rows()) {
        CartaoInactivo k;
        k.id = row.at(0).toLongLong();
        k.codigo = row.at(1).toString();
        k.nome = row.at(2).toString();
        if (!row.at(3).isNull())
            k.dorvos = row.at(3).toInt();
        if (!row.at(4).isNull())
            k.ultimo = dayOf(row.at(4));
        r.inactivos.push_back(k);
    }
    c.commit();
    return r;
}

} // namespace data
