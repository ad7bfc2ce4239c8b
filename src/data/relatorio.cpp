#include "data/relatorio.h"

#include "data/connection.h"
#include "platform/runtime.h"

#include <QHash>

namespace data {

namespace {

// SQLite keeps quando as ISO text: its first ten characters are the day, and the indexes are
// built on that very expression so that the grouping walks an index instead of sorting.
const QString kDiaSqlite = QStringLiteral("substr(quando, 1, 10)");

QString rangeSqlite() { return QStringLiteral(" %1 >= ? AND %1 <= ?").arg(kDiaSqlite); }
const QString kRangePostgres = QStringLiteral(" quando >= ? AND quando < ?");

void bindRange(Query &q, Engine engine, QDate de, QDate ate)
{
    q.bind(de.toString(Qt::ISODate));
    q.bind((engine == Engine::SQLite ? ate : ate.addDays(1)).toString(Qt::ISODate));
}

// The credits by card and the redemptions by prize read quando itself on both engines (SQLite
// along its partial indexes, which hold quando).
const QString kRange = QStringLiteral(" quando >= ? AND quando < ?");
void bindDayRange(Query &q, QDate de, QDate ate)
{
    q.bind(de.toString(Qt::ISODate));
    q.bind(ate.addDays(1).toString(Qt::ISODate));
}

QString periodsSql(Engine engine, Agrupamento por)
{
    const QString sums = QStringLiteral(
        "SUM(CASE WHEN tipo = 'credito' THEN diferença ELSE 0 END) AS c,"
        " SUM(CASE WHEN tipo = 'resgate' THEN -diferença ELSE 0 END) AS r, SUM(diferença) AS d");
    if (engine == Engine::PostgreSQL) {
        const char *unit = por == Agrupamento::Dia ? "day" : por == Agrupamento::Semana ? "week" : "month";
        return QStringLiteral("SELECT to_char(date_trunc('%1', quando), 'YYYY-MM-DD') AS p, %2 FROM movimentos"
                              " WHERE%3 GROUP BY 1 ORDER BY 1")
            .arg(QLatin1String(unit), sums, kRangePostgres);
    }
    // Days first, in index order; then the days into weeks or months.
    const QString days = QStringLiteral("SELECT %1 AS dia, %2 FROM movimentos WHERE%3 GROUP BY %1")
                             .arg(kDiaSqlite, sums, rangeSqlite());
    if (por == Agrupamento::Dia)
        return days + QStringLiteral(" ORDER BY 1");
    const QString period = por == Agrupamento::Semana
        ? QStringLiteral("date(dia, '-' || ((CAST(strftime('%w', dia) AS INTEGER) + 6) % 7) || ' days')")
        : QStringLiteral("substr(dia, 1, 7) || '-01'");
    return QStringLiteral("SELECT %1 AS p, SUM(c), SUM(r), SUM(d) FROM (%2) AS t GROUP BY 1 ORDER BY 1")
        .arg(period, days);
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

    Query opening = c.query(engine == Engine::SQLite
                                ? QStringLiteral("SELECT COALESCE(SUM(diferença), 0) FROM movimentos WHERE %1 < ?")
                                      .arg(kDiaSqlite)
                                : QStringLiteral("SELECT COALESCE(SUM(diferença), 0) FROM movimentos WHERE quando < ?"));
    r.saldoInicial = opening.bind(de.toString(Qt::ISODate)).exec().scalar().toLongLong();

    struct Sums {
        qint64 creditados = 0, resgatados = 0, diferenca = 0;
    };
    QHash<QDate, Sums> sums;
    Query periods = c.query(periodsSql(engine, por));
    bindRange(periods, engine, de, ate);
    for (const QVariantList &row : periods.exec().rows())
        sums.insert(dayOf(row.at(0)), {row.at(1).toLongLong(), row.at(2).toLongLong(), row.at(3).toLongLong()});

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
    // movements all come later did not exist yet.
    Query idle = c.query(QStringLiteral(
        "SELECT t.ID, t.Código, t.Nome, t.Dorvos, %1 FROM"
        " (SELECT k.ID, k.Código, k.Nome, k.Dorvos,"
        " (SELECT MAX(m.quando) FROM movimentos m WHERE m.cartão = k.ID AND m.quando < ?) AS u FROM cartões k) AS t"
        " WHERE t.u < ? OR (t.u IS NULL AND NOT EXISTS (SELECT 1 FROM movimentos m WHERE m.cartão = t.ID))"
        " ORDER BY t.u NULLS FIRST, t.Código, t.ID")
                             .arg(engine == Engine::SQLite ? QStringLiteral("t.u")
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
