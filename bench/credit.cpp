// Crediting one sale end to end (open, find the card by code, update, commit, close) through
// data::creditarCartao, on a database of many cards.
//
//   bench_credit [--engine sqlite|postgres] [--cards N] [--credits N] [--dir FOLDER]
//                [--label NAME] [--pg-options "-c name=value"]
//
// SQLite: a file in FOLDER (default: the current folder), removed at the end.
// PostgreSQL: a new database on the server of DORVOS_TEST_PG_URL, dropped at the end.
// Prints one line per series: operation, engine, median, min, max, peak RSS.
#include "data/cartoes.h"
#include "data/connection.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString code(int n) { return QStringLiteral("2%1").arg(n, 12, 10, QLatin1Char('0')); }

void generate(const data::Location &where, int cards)
{
    data::inTransaction(where, [&](data::Connection &c) {
        if (c.engine() == data::Engine::SQLite) {
            c.query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "INSERT INTO cartões (Código, Nome, Dorvos) "
                                   "SELECT '2' || printf('%012d', i), 'Cliente ' || i, i % 5000 FROM n"))
                .bind(cards)
                .exec();
        } else {
            c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) "
                                   "SELECT '2' || lpad(i::text, 12, '0'), 'Cliente ' || i, i % 5000 "
                                   "FROM generate_series(1, ?) AS i"))
                .bind(cards)
                .exec();
        }
    });
    data::Connection c(where);
    c.exec(c.engine() == data::Engine::SQLite ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE cartões"));
}

struct Series {
    double median, min, max;
};

// Times credits of 1 dorvo to random cards; fresh = drop the idle connection before each one.
Series credit(const data::Location &where, int cards, int credits, bool fresh, qint64 *credited)
{
    QRandomGenerator random(20240611);
    for (int i = 0; i < 20; ++i) // warm-up: caches, the first connection
        *credited += data::creditarCartao(where, code(int(random.bounded(cards)) + 1), 1, QString()).encontrado;
    std::vector<double> ms;
    ms.reserve(size_t(credits));
    QElapsedTimer timer;
    for (int i = 0; i < credits; ++i) {
        const QString c = code(int(random.bounded(cards)) + 1);
        if (fresh)
            data::LibertaBloqueios();
        timer.start();
        const data::Credito r = data::creditarCartao(where, c, 1, QStringLiteral("Cliente"));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!r.encontrado)
            rt::raise(5, QStringLiteral("card %1 not found").arg(c));
        ++*credited;
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void print(const char *operation, const char *engine, const Series &s)
{
    std::printf("%-28s %-18s median %7.3f ms  min %7.3f ms  max %8.3f ms  peak RSS %6.1f MB\n", operation, engine,
                s.median, s.min, s.max, peakRssMb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString engine = QStringLiteral("sqlite");
    QString folder = QDir::currentPath();
    QString label, pgOptions;
    int cards = 1000000, credits = 2000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--engine"))
            engine = args[i + 1];
        else if (args[i] == QLatin1String("--cards"))
            cards = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--credits"))
            credits = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            folder = args[i + 1];
        else if (args[i] == QLatin1String("--label"))
            label = args[i + 1];
        else if (args[i] == QLatin1String("--pg-options"))
            pgOptions = args[i + 1];
    }

    data::Location where;
    QString adminUrl, dbName;
    try {
        if (engine == QLatin1String("postgres")) {
            adminUrl = qEnvironmentVariable("DORVOS_TEST_PG_URL");
            if (adminUrl.isEmpty()) {
                std::fprintf(stderr, "DORVOS_TEST_PG_URL is not set (source scripts/pg.sh && pg_start)\n");
                return 1;
            }
            dbName = QStringLiteral("dorvos_bench_%1").arg(QCoreApplication::applicationPid());
            data::Connection(data::postgresLocation(adminUrl)).exec(QStringLiteral("CREATE DATABASE %1").arg(dbName));
            QUrl url(adminUrl);
            url.setPath(QLatin1Char('/') + dbName);
            if (!pgOptions.isEmpty())
                url.setQuery(QStringLiteral("options=") + QString::fromLatin1(QUrl::toPercentEncoding(pgOptions)));
            where = data::postgresLocation(url.toString(QUrl::FullyEncoded));
        } else {
            where = data::sqliteLocation(QDir(folder).filePath(QStringLiteral("bench-credit.mdb")));
            QFile::remove(where.path);
        }
        data::initDatabase(where);

        QElapsedTimer timer;
        timer.start();
        generate(where, cards);
        std::printf("# %s: %d cards generated in %.1f s\n", qPrintable(label.isEmpty() ? engine : label), cards, double(timer.elapsed()) / 1000.0);

        qint64 credited = 0;
        const QByteArray e = (label.isEmpty() ? engine : label).toLatin1();
        print("credit (1 sale)", e.constData(), credit(where, cards, credits, false, &credited));
        if (where.engine == data::Engine::PostgreSQL)
            print("credit (new connection each)", e.constData(), credit(where, cards, credits / 4, true, &credited));

        const qint64 total = data::contar(where).dorvos;
        qint64 expected = 0;
        for (int i = 1; i <= cards; ++i)
            expected += i % 5000;
        if (total != expected + credited) {
            std::fprintf(stderr, "balance check failed: %lld != %lld\n", total, expected + credited);
            return 1;
        }
    } catch (const rt::RuntimeError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    data::LibertaBloqueios();
    if (!dbName.isEmpty())
        data::Connection(data::postgresLocation(adminUrl)).exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(dbName));
    else
        QFile::remove(where.path);
    data::LibertaBloqueios();
    return 0;
}
