// The period report over a year of 10,000,000 movements: the data alone by month and by day, and
// the whole command's work (data, workbook and PDF) by week, on SQLite or PostgreSQL.
//
//   bench_report --engine sqlite|postgres [--dir FOLDER] [--movements N] [--cards N] [--reps N]
//                [--use FILE-OR-URL] [--keep]
//   (10,000,000 movements over 2025 on 200,000 cards; 3 repetitions). --use reads a database this
//   benchmark filled before (kept from a run, or loaded by hand with the same statements) instead
//   of loading a new one, to compare changes to the queries without the load each time; --keep
//   leaves the database it loaded in place for that.
//
// The movements go in with one INSERT ... SELECT over a generated series, the indexes come after
// them (as a bulk load would make them), then the statistics; 90% are credits, 10% redemptions
// of 40 prizes; cards above 150,000 moved last in June 2024, so they are idle.
#include "benchdata.h"
#include "data/relatorio.h"
#include "reports/relatorio_ficheiros.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <memory>

namespace {

void fillLedger(const data::Location &where, qint64 movements, int cards)
{
    const bool sqlite = where.engine == data::Engine::SQLite;
    data::Connection c(where);
    // Without the ledger's indexes while loading: they are built once at the end.
    for (const char *index : {"movimentos_operação", "movimentos_cartão", "movimentos_prémio", "movimentos_dias", "movimentos_créditos",
                              "movimentos_resgates", "movimentos_cartão_quando", "movimentos_por_cartão", "movimentos_quando"})
        c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromUtf8(index)));
    c.begin();
    const int active = cards * 3 / 4;
    // i spreads over the year 2025 (31,536,000 s from 1735689600); card and amounts from i.
    const QString select = QStringLiteral(
        " SELECT 'b' || i, %1, 'bench', 'Balcão', CASE WHEN i % 10 = 0 THEN 'resgate' ELSE 'credito' END,"
        " 1 + (i * 7919) % %2, 'c', CASE WHEN i % 10 = 0 THEN -((i % 50) + 1) * 10 ELSE (i % 97) + 1 END,"
        " CASE WHEN i % 10 = 0 THEN 'Prémio ' || ((i / 10) % 40) END, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END")
                               .arg(sqlite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 1735689600 + i * 31536.0 / %1, 'unixepoch')")
                                                 .arg(movements / 1000)
                                           : QStringLiteral("timestamp '2025-01-01' + (i * 31536.0 / %1) * interval '1 second'")
                                                 .arg(movements / 1000))
                               .arg(active);
    const QString insert = QStringLiteral("INSERT INTO movimentos (operação, quando, posto, quem, tipo, cartão, código,"
                                          " diferença, descrição, saidas)");
    if (sqlite)
        c.query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) %2%3 FROM n")
                    .arg(movements - 1)
                    .arg(insert, select))
            .exec()
            .finish();
    else
        c.query(QStringLiteral("%1%2 FROM generate_series(CAST(0 AS bigint), %3) AS i").arg(insert, select).arg(movements - 1)).exec().finish();
    c.query(QStringLiteral("%1 SELECT 'idle' || ID, '2024-06-01 10:00:00.000', 'bench', 'Super', 'abertura', ID, Código,"
                           " 0, NULL, 0 FROM cartões WHERE ID > %2")
                .arg(insert)
                .arg(active))
        .exec()
        .finish();
    data::createSchema(c); // the indexes again
    c.commit();
    c.exec(sqlite ? QStringLiteral("ANALYZE") : QStringLiteral("VACUUM ANALYZE movimentos"));
}

// CPU time of this process (user and system) in ms: on a shared machine it moves less than the
// wall time, and on SQLite it holds the queries too.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString engine = QStringLiteral("sqlite"), dir, use;
    qint64 movements = 10'000'000;
    int cards = 200'000, reps = 3;
    const QStringList args = app.arguments();
    bool keep = false;
    for (int i = 1; i < args.size(); i += 2) {
        if (args[i] == QLatin1String("--keep")) {
            keep = true;
            --i;
        } else if (i + 1 == args.size())
            break;
        else if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--movements"))
            movements = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--cards"))
            cards = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--reps"))
            reps = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--use"))
            use = args[i + 1];
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    const QByteArray label = engine.toUtf8();
    try {
        std::unique_ptr<bench::Database> db;
        data::Location where;
        if (use.isEmpty()) {
            db = std::make_unique<bench::Database>(engine, dir, QStringLiteral("report"));
            QElapsedTimer t;
            t.start();
            db->fillCards(cards, QStringLiteral("Cliente "));
            fillLedger(db->where(), movements, cards);
            std::printf("# report, %s: %lld movements on %d cards loaded and indexed in %.1f s\n", label.constData(),
                        static_cast<long long>(movements), cards, t.elapsed() / 1000.0);
            where = db->where();
            if (keep) {
                db->keep();
                std::printf("# report, %s: the database is kept: --use %s\n", label.constData(), qPrintable(db->address()));
            }
        } else {
            where = engine == QLatin1String("postgres") ? data::postgresLocation(use) : data::sqliteLocation(use);
            std::printf("# report, %s: on the database %s as it is\n", label.constData(), qPrintable(where.describe()));
        }

        const QDate de(2025, 1, 1), ate(2025, 12, 31);
        data::Relatorio last;
        auto series = [&](const char *operation, auto work) {
            std::vector<double> ms, cpu;
            bench::resetPeak();
            const long before = bench::statusKb("VmRSS:");
            for (int r = 0; r < reps; ++r) {
                QElapsedTimer e;
                const double cpuBefore = cpuMs();
                e.start();
                work();
                ms.push_back(e.nsecsElapsed() / 1e6);
                cpu.push_back(cpuMs() - cpuBefore);
            }
            const long peak = bench::statusKb("VmHWM:");
            bench::printRow(operation, label.constData(), bench::summary(ms), peak / 1024.0, 1);
            std::printf("# %s, %s: %.1f MB resident before, %.1f MB more at the peak; %.0f ms of this process's CPU"
                        " (median)\n",
                        operation, label.constData(), before / 1024.0, (peak - before) / 1024.0, bench::median(cpu));
        };
        series("report year, by month", [&] { last = data::relatorio(where, de, ate, data::Agrupamento::Mes); });
        series("report year, by day", [&] { last = data::relatorio(where, de, ate, data::Agrupamento::Dia); });
        series("report year + xlsx + pdf", [&] {
            last = data::relatorio(where, de, ate, data::Agrupamento::Semana);
            relatorios::escreveRelatorioXlsx(last, QDir(tmp.path()).filePath(QStringLiteral("r.xlsx")));
            relatorios::escreveRelatorioPdf(last, QDir(tmp.path()).filePath(QStringLiteral("r.pdf")));
        });
        // The files alone, from the report by week just read.
        series("report files: xlsx", [&] {
            relatorios::escreveRelatorioXlsx(last, QDir(tmp.path()).filePath(QStringLiteral("r.xlsx")));
        });
        series("report files: pdf", [&] {
            relatorios::escreveRelatorioPdf(last, QDir(tmp.path()).filePath(QStringLiteral("r.pdf")));
        });
        std::printf("# report, %s: credited %lld, redeemed %lld, balance at the end %lld; %zu prizes, %zu cards, %zu idle\n",
                    label.constData(), static_cast<long long>(last.creditados), static_cast<long long>(last.resgatados),
                    static_cast<long long>(last.saldoFinal), last.premios.size(), last.cartoes.size(),
                    last.inactivos.size());
    } catch (const rt::RuntimeError &e) {
        std::fprintf(stderr, "bench_report: %s (%d)\n", qPrintable(e.description()), e.number());
        return 1;
    }
    return 0;
}
