// Crediting one sale end to end (open, find the card by code, update, commit, close) through
// data::creditarCartao, on a database of many cards.
//
//   bench_credit [--engine sqlite|postgres] [--cards N] [--credits N] [--dir FOLDER]
//                [--label NAME] [--pg-options "-c name=value"]
//
// SQLite: a file in FOLDER (default: the current folder), removed at the end.
// PostgreSQL: a new database on the server of DORVOS_TEST_PG_URL, dropped at the end.
// Prints one line per series: operation, engine, median, min, max, peak RSS.
#include "benchdata.h"
#include "data/cartoes.h"
#include "data/movimentos.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

namespace {

using bench::cardCode;

// Times credits of 1 dorvo to random cards; fresh = drop the idle connection before each one.
bench::Series credit(const data::Location &where, int cards, int credits, bool fresh, qint64 *credited)
{
    QRandomGenerator random(20240611);
    for (int i = 0; i < 20; ++i) // warm-up: caches, the first connection
        *credited += data::creditarCartao(where, cardCode(int(random.bounded(cards)) + 1), 1, QString(), data::novaOperacao()).encontrado;
    std::vector<double> ms;
    ms.reserve(size_t(credits));
    QElapsedTimer timer;
    for (int i = 0; i < credits; ++i) {
        const QString c = cardCode(int(random.bounded(cards)) + 1);
        if (fresh)
            data::LibertaBloqueios();
        timer.start();
        const data::Credito r = data::creditarCartao(where, c, 1, QStringLiteral("Cliente"), data::novaOperacao());
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!r.encontrado)
            rt::raise(5, QStringLiteral("card %1 not found").arg(c));
        ++*credited;
    }
    return bench::summary(std::move(ms));
}

void print(const char *operation, const char *engine, const bench::Series &s)
{
    bench::printRow(operation, engine, s, bench::peakRssMb());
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

    try {
        bench::Database db(engine, folder, QStringLiteral("credit"), pgOptions);
        const data::Location &where = db.where();
        QElapsedTimer timer;
        timer.start();
        db.fillCards(cards, QStringLiteral("Cliente "));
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
    return 0;
}
