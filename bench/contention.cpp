// Crediting under contention: several counter processes credit the same card at once, as tills
// sharing one database do. Checks the exact total and measures the throughput.
//
//   bench_contention [--engine sqlite|postgres] [--dir FOLDER] [--label NAME] [--cards N] [--prizes N]
//                    [--workers N] [--times N] [--runs N]
//
// Each worker credits 1 dorvo `times` times through data::creditarCartao; a lock conflict is
// answered as the counter answers it (release the locks, run the same credit again). The workers
// start together on a signal. Prints the single credit's time (conflict retries included) and the
// whole run's time, as operation, engine, median, min, max, peak RSS (the largest worker's).
#include "benchdata.h"
#include "data/cartoes.h"
#include "data/movimentos.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// bench_contention --worker <sqlite|postgres> <path or url> <code> <times>
int worker(const QStringList &args)
{
    // args holds the program, "--worker", engine, path or url, code and times; main calls this
    // only when there are exactly six arguments.
    const data::Location where =
        args[2] == QLatin1String("postgres") ? data::postgresLocation(args[3]) : data::sqliteLocation(args[3]);
    const int times = args[5].toInt();
    // Blocks until the parent writes "go" after every worker has started, so that all of them
    // begin crediting together. Closing the parent's write channel also ends the line.
    std::string go;
    std::getline(std::cin, go);
    std::vector<qint64> ns;
    ns.reserve(size_t(times));
    int retries = 0;
    QElapsedTimer timer;
    for (int i = 0; i < times; ++i) {
        // The timer restarts for each credit and keeps running through conflict retries, so each
        // recorded time includes the waits.
        timer.start();
        for (;;) {
            try {
                // A card that is not found ends the worker with exit code 3, which the parent
                // treats as a failure.
                if (!data::creditarCartao(where, args[4], 1, QString(), data::novaOperacao()).encontrado)
                    return 3;
                break;
            } catch (const rt::RuntimeError &e) {
                // Any error other than a lock conflict ends the worker with exit code 1 and a
                // message on stderr.
                if (!data::isLockConflict(e.number(), true)) {
                    std::fprintf(stderr, "worker: %s\n", e.what());
                    return 1;
                }
                // The locks are released before the loop repeats; each attempt calls
                // data::novaOperacao() again.
                data::LibertaBloqueios();
                ++retries;
            }
        }
        ns.push_back(timer.nsecsElapsed());
    }
    // Two lines that the parent parses: first every credit's time in nanoseconds separated by
    // spaces, then the retry count and the peak RSS in MB.
    for (qint64 n : ns)
        std::printf("%lld ", n);
    std::printf("\n%d %.1f\n", retries, bench::peakRssMb());
    return 0;
}

qint32 balance(const data::Location &where, const QString &code)
{
    data::Connection c(where);
    return c.query(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = ?")).bind(code).exec().scalar().toInt();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Only an exact six-argument "--worker" call becomes a worker; anything else runs as the
    // coordinator.
    if (args.size() == 6 && args[1] == QLatin1String("--worker"))
        return worker(args);

    QString engine = QStringLiteral("sqlite"), folder = QDir::currentPath(), label;
    int cards = 1000000, prizes = 1000, workers = 4, times = 300, runs = 3;
    // Options are read in pairs. Unknown keys and a trailing unpaired key are ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i], &v = args[i + 1];
        if (k == QLatin1String("--engine"))
            engine = v;
        else if (k == QLatin1String("--dir"))
            folder = v;
        else if (k == QLatin1String("--label"))
            label = v;
        else if (k == QLatin1String("--cards"))
            cards = v.toInt();
        else if (k == QLatin1String("--prizes"))
            prizes = v.toInt();
        else if (k == QLatin1String("--workers"))
            workers = v.toInt();
        else if (k == QLatin1String("--times"))
            times = v.toInt();
        else if (k == QLatin1String("--runs"))
            runs = std::max(1, v.toInt());
    }
    // A label, when given, replaces the engine name in every printed row.
    const QByteArray e = (label.isEmpty() ? engine : label).toLatin1();

    try {
        bench::Database db(engine, folder, QStringLiteral("contention"));
        QElapsedTimer timer;
        timer.start();
        db.fill(cards, prizes);
        std::printf("# %s: %d cards and %d prizes generated in %.1f s\n", e.constData(), cards, prizes,
                    double(timer.elapsed()) / 1000.0);
        // The middle card is credited; for example, cards = 1,000,000 gives cardCode(500000),
        // which is "2000000500000".
        const QString code = bench::cardCode(cards / 2);

        std::vector<double> creditMs, runMs, throughput;
        double rss = 0;
        int retries = 0;
        for (int run = 0; run < runs; ++run) {
            // The balance is read again on each run, because credits from earlier runs stay on the
            // card.
            const qint32 before = balance(db.where(), code);
            std::vector<std::unique_ptr<QProcess>> procs;
            for (int w = 0; w < workers; ++w) {
                auto p = std::make_unique<QProcess>();
                // Worker stderr goes straight to the terminal; stdout is captured for parsing.
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--worker"), engine, db.address(), code, QString::number(times)});
                if (!p->waitForStarted(30000))
                    rt::raise(5, QStringLiteral("a worker did not start"));
                procs.push_back(std::move(p));
            }
            // Everyone connected to the signal: start them together.
            timer.start();
            // The wall clock starts just before the signal, so worker start-up is not counted.
            for (auto &p : procs) {
                p->write("go\n");
                p->closeWriteChannel();
            }
            for (auto &p : procs) {
                // Each worker gets up to 10 minutes. Any timeout, crash or nonzero exit aborts the
                // whole benchmark.
                if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                    rt::raise(5, QStringLiteral("a worker failed (exit %1)").arg(p->exitCode()));
            }
            const double wall = double(timer.nsecsElapsed()) / 1e6;
            for (auto &p : procs) {
                const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
                if (lines.size() < 2)
                    rt::raise(5, QStringLiteral("a worker printed nothing"));
                // Nanoseconds are converted to milliseconds; credits from all workers and runs go
                // into one series.
                for (const QByteArray &n : lines[0].split(' '))
                    if (!n.isEmpty())
                        creditMs.push_back(n.toDouble() / 1e6);
                const QList<QByteArray> tail = lines[1].split(' ');
                retries += tail.value(0).toInt();
                // The reported peak is the largest worker's, not the coordinator's.
                rss = std::max(rss, tail.value(1).toDouble());
            }
            const qint32 after = balance(db.where(), code);
            // For example, 4 workers × 300 times must add exactly 1,200 to the before balance; any
            // shortfall means lost credits.
            const qint64 expected = qint64(before) + qint64(workers) * times;
            if (after != expected) {
                std::fprintf(stderr, "%s: card %s ended at %d, expected %lld: credits were lost\n", e.constData(),
                             qPrintable(code), after, expected);
                return 1;
            }
            // Every credit has its movement: the reconciliation holds after the run.
            const data::Verificacao v = data::verificar(db.where());
            if (!v.certo()) {
                std::fprintf(stderr, "%s: verify found %zu cards whose balance is not the sum of their movements\n",
                             e.constData(), v.cartoesErrados.size());
                return 1;
            }
            runMs.push_back(wall);
            // For example, 1,200 credits in a 600 ms wall time give 2,000 credits per second.
            throughput.push_back(double(workers) * times / (wall / 1000.0));
        }
        // The operation text fits in 64 bytes with snprintf truncating, while printRow pads the
        // column to 28 characters.
        char op[64];
        std::snprintf(op, sizeof op, "credit, %d processes 1 card", workers);
        bench::printRow(op, e.constData(), bench::summary(creditMs), rss);
        std::snprintf(op, sizeof op, "%d x %d credits, 1 card", workers, times);
        bench::printRow(op, e.constData(), bench::summary(runMs), rss);
        const bench::Series t = bench::summary(throughput);
        std::printf("# %s: %d processes x %d credits to one card, %d runs: every total exact (+%d per run); "
                    "throughput median %.0f credits/s (min %.0f, max %.0f); %d retries after a lock conflict; verify clean\n",
                    e.constData(), workers, times, runs, workers * times, t.median, t.min, t.max, retries);
    } catch (const rt::RuntimeError &err) {
        std::fprintf(stderr, "%s\n", err.what());
        return 1;
    }
    return 0;
}
