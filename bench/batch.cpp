// Card batch creation: runs on SQLite (and on PostgreSQL when DORVOS_TEST_PG_URL is set), and how
// long another workstation waits for the write lock while a run goes on.
//
//   bench_batch [--reps N] [--dir FOLDER] [--alvo MS] [--pausa MS] [--only empty|contended]
//   (5 repetitions; SQLite files in a temporary folder; chunk target and pause as the screen uses them)
//
// Scenarios:
//   empty     1,000,000 codes (0 to 999,999) on an empty table
//   full      100,000 codes (950,001 to 1,050,000) against a table of 1,000,000 cards (half exist)
//   contended 1,000,000 codes on an empty table while another process credits a card every 20 ms;
//             that process reports how long each credit took (its wait for the lock included)
#include "common.h"
#include "data/cartoes.h"
#include "data/movimentos.h"
#include "data/connection.h"
#include "data/lote_cartoes.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Of an even count of runs, the mean of the two middle ones.
double median(const std::vector<double> &v) { return bench::median(v, bench::EvenMedian::Mean); }

struct Run {
    double ms = 0;
    double lockMs = 0;
    qint64 criados = 0;
    int chunks = 0;
};

data::LoteOpcoes g_opcoes;

Run timedRun(const data::Location &where, qint32 from, qint32 to)
{
    Run r;
    QElapsedTimer t;
    t.start();
    const data::Lote lote = data::criarCartoes(where, from, to, [&](qint32) {
        ++r.chunks;
        return true;
    }, g_opcoes);
    r.ms = t.nsecsElapsed() / 1e6;
    r.lockMs = lote.maiorBloqueioNs / 1e6;
    r.criados = lote.criados;
    return r;
}

// One row in the benchmarks' common format (operation, engine, times, peak RSS of this process).
void row(const char *operation, const char *engine, const std::vector<double> &ms)
{
    bench::printRow(operation, engine, bench::summary(ms, bench::EvenMedian::Mean), bench::peakRssMb());
}

void report(const char *operation, const char *engine, const std::vector<Run> &runs)
{
    std::vector<double> ms, lock;
    for (const Run &r : runs) {
        ms.push_back(r.ms);
        lock.push_back(r.lockMs);
    }
    QStringList each;
    for (double l : lock)
        each << QString::number(l, 'f', 0);
    row(operation, engine, ms);
    std::printf("# %s, %s: longest lock hold per run %s ms | %lld created, %d chunks\n", operation, engine,
                qPrintable(each.join(QLatin1Char('/'))), static_cast<long long>(runs.front().criados),
                runs.front().chunks);
    std::fflush(stdout);
}

// A fresh database: SQLite, a new file in dir; PostgreSQL, the tables emptied.
data::Location fresh(data::Engine engine, const QString &dir, const QString &pgUrl)
{
    if (engine == data::Engine::SQLite) {
        const QString path = QDir(dir).filePath(QStringLiteral("bench.mdb"));
        QFile::remove(path);
        const data::Location where = data::sqliteLocation(path);
        data::initDatabase(where);
        return where;
    }
    const data::Location where = data::postgresLocation(pgUrl);
    data::initDatabase(where);
    data::Connection c(where);
    c.exec(QStringLiteral("TRUNCATE cartões, prémios RESTART IDENTITY"));
    return where;
}

// The other workstation: credits card "1" every 20 ms until stopFile appears, then prints the
// longest and the median time of a credit.
int contender(const QString &path, const QString &stopFile)
{
    const data::Location where = data::sqliteLocation(path);
    std::vector<double> waits;
    int failures = 0;
    while (!QFile::exists(stopFile)) {
        QElapsedTimer t;
        t.start();
        try {
            data::creditarCartao(where, QStringLiteral("1"), 1, QString(), data::novaOperacao());
        } catch (const rt::RuntimeError &) {
            ++failures;
        }
        waits.push_back(t.nsecsElapsed() / 1e6);
        QThread::msleep(20);
    }
    std::printf("%zu %.1f %.1f %d\n", waits.size(), *std::max_element(waits.begin(), waits.end()), median(waits),
                failures);
    return 0;
}

QString g_base; // where the temporary folders go
QString g_only; // empty | contended: that scenario alone

void benchEngine(data::Engine engine, const QString &pgUrl, int reps)
{
    QTemporaryDir dir(g_base + QStringLiteral("/bench_batch-XXXXXX"));
    const char *tag = engine == data::Engine::SQLite ? "sqlite" : "postgres";

    std::vector<Run> runs;
    for (int i = 0; i < reps; ++i)
        runs.push_back(timedRun(fresh(engine, dir.path(), pgUrl), 0, 999999));
    report("batch 1,000,000 on empty", tag, runs);
    if (g_only == QLatin1String("empty"))
        return;

    // 1,000,000 cards, then 100,000 codes of which the first half exist.
    runs.clear();
    const data::Location base = fresh(engine, dir.path(), pgUrl);
    data::criarCartoes(base, 1, 1000000);
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("full.mdb"));
    if (engine == data::Engine::SQLite)
        QFile::copy(base.path, copy);
    for (int i = 0; i < reps; ++i) {
        data::Location where = base;
        if (engine == data::Engine::SQLite) {
            QFile::remove(base.path);
            QFile::copy(copy, base.path);
        } else {
            data::Connection c(where);
            c.exec(QStringLiteral("DELETE FROM cartões WHERE ID > 1000000"));
            c.exec(QStringLiteral("VACUUM ANALYZE cartões"));
        }
        runs.push_back(timedRun(where, 950001, 1050000));
    }
    report("batch 100,000 on 1,000,000", tag, runs);
}

void benchContended(int reps)
{
    QTemporaryDir dir(g_base + QStringLiteral("/bench_batch-XXXXXX"));
    const QString stop = QDir(dir.path()).filePath(QStringLiteral("stop"));
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        QFile::remove(stop);
        const data::Location where = fresh(data::Engine::SQLite, dir.path(), {});
        data::Connection(where).query(QStringLiteral("INSERT INTO cartões (Código, Dorvos) VALUES ('1', 0)")).exec();
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--contender"), where.path, stop});
        other.waitForStarted();
        QThread::msleep(100);
        const Run r = timedRun(where, 0, 999999);
        QFile(stop).open(QIODevice::WriteOnly);
        other.waitForFinished(10000);
        const QList<QByteArray> f = other.readAllStandardOutput().trimmed().split(' ');
        ms.push_back(r.ms);
        std::printf("# batch contended, sqlite, run %d: %6.0f ms, longest lock hold %5.1f ms | other workstation: %s credits, "
                    "longest %s ms, median %s ms, %s failed\n",
                    i + 1, r.ms, r.lockMs, f.value(0).constData(), f.value(1).constData(), f.value(2).constData(),
                    f.value(3).constData());
        std::fflush(stdout);
    }
    row("batch 1,000,000 contended", "sqlite", ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("--contender"))
            return contender(args.value(1), args.value(2));
        int reps = 5;
        g_base = QDir::tempPath();
        for (int i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == QLatin1String("--reps"))
                reps = std::max(1, args[i + 1].toInt());
            else if (args[i] == QLatin1String("--dir"))
                g_base = QDir(args[i + 1]).absolutePath();
            else if (args[i] == QLatin1String("--alvo"))
                g_opcoes.alvoMs = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--pausa"))
                g_opcoes.pausaMs = args[i + 1].toInt();
            else if (args[i] == QLatin1String("--only"))
                g_only = args[i + 1];
        }
        std::printf("# batch creation: SQLite files in %s; chunks aimed at %d ms, %d ms free between them\n",
                    qPrintable(g_base), g_opcoes.alvoMs, g_opcoes.pausaMs);
        if (g_only == QLatin1String("empty")) {
            benchEngine(data::Engine::SQLite, {}, reps);
            return 0;
        }
        if (g_only == QLatin1String("contended")) {
            benchContended(reps);
            return 0;
        }
        benchEngine(data::Engine::SQLite, {}, reps);
        benchContended(std::min(reps, 3));
        const QString pg = qEnvironmentVariable("DORVOS_TEST_PG_URL");
        if (!pg.isEmpty())
            benchEngine(data::Engine::PostgreSQL, pg, reps);
    } catch (const rt::RuntimeError &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
