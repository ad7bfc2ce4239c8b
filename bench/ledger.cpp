// The ledger when it has grown: credits on two databases of the same cards, one with a ledger of
// one opening movement per card, the other once it holds `movements` movements (years of a busy
// shop), alternated in rounds so that the disk's busy moments fall on both alike; then one card's
// history and verify on the grown one.
//
//   bench_ledger [--engine sqlite|postgres] [--cards N] [--movements N] [--credits N] [--dir FOLDER]
//
// The added movements change no balance (difference 0), so verify must still find none wrong.
#include "benchdata.h"
#include "options.h"
#include "data/cartoes.h"
#include "data/movimentos.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using bench::cardCode;

std::vector<double> credits(const data::Location &where, int cards, int n, QRandomGenerator &random)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < n; ++i) {
        const QString code = cardCode(int(random.bounded(cards)) + 1);
        timer.start();
        if (!data::creditarCartao(where, code, 1, QString(), data::novaOperacao()).encontrado)
            rt::raise(5, QStringLiteral("card %1 not found").arg(code));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

// Movements of difference 0 spread over every card, a million per transaction.
void grow(const data::Location &where, int cards, qint64 upTo)
{
    qint64 have = data::Connection(where).query(QStringLiteral("SELECT count(*) FROM movimentos")).exec().scalar().toLongLong();
    const bool sqlite = where.engine == data::Engine::SQLite;
    while (have < upTo) {
        const qint64 n = std::min<qint64>(1000000, upTo - have);
        data::inTransaction(where, [&](data::Connection &c) {
            c.query(sqlite ? QStringLiteral("WITH RECURSIVE r(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM r WHERE i < ?)"
                                            " INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, diferença)"
                                            " SELECT 'bench:' || i, 'bench', 'Balcão', 'credito', (i % ?) + 1, NULL, 0 FROM r")
                           : QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, diferença)"
                                            " SELECT 'bench:' || i, 'bench', 'Balcão', 'credito', (i % ?) + 1, NULL, 0"
                                            " FROM generate_series(CAST(? AS BIGINT), CAST(? AS BIGINT)) AS i"))
                .bind(sqlite ? QVariant(have + 1) : QVariant(cards))
                .bind(sqlite ? QVariant(have + n) : QVariant(have + 1))
                .bind(sqlite ? QVariant(cards) : QVariant(have + n))
                .exec();
        });
        have += n;
    }
    data::Connection c(where);
    // A shop's ledger grew over years, with PostgreSQL's autovacuum passing over it all along.
    c.exec(sqlite ? QStringLiteral("ANALYZE") : QStringLiteral("VACUUM ANALYZE movimentos"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const QString engine = options.engine(), folder = options.folder();
    const int cards = int(options.number(QStringLiteral("--cards"), 1000000));
    const int n = int(options.number(QStringLiteral("--credits"), 500));
    const qint64 movements = options.number(QStringLiteral("--movements"), 10000000);
    try {
        bench::Database smallDb(engine, folder, QStringLiteral("ledger_small"));
        bench::Database db(engine, folder, QStringLiteral("ledger"));
        const data::Location &where = db.where();
        const QByteArray e = engine.toLatin1();
        smallDb.fillCards(cards, QStringLiteral("Cliente "));
        db.fillCards(cards, QStringLiteral("Cliente "));
        QElapsedTimer timer;
        timer.start();
        grow(where, cards, movements);
        std::printf("# %s: ledger grown to %lld movements in %.1f s\n", e.constData(), movements,
                    double(timer.elapsed()) / 1000.0);
        // What generating the data left for the disk to write would otherwise fall on the first rounds.
        ::sync();
        QRandomGenerator random(1);
        credits(smallDb.where(), cards, 20, random); // warm-up
        credits(where, cards, 20, random);
        std::vector<double> smallMs, largeMs;
        for (int done = 0; done < n; done += 50) {
            const int k = std::min(50, n - done);
            const std::vector<double> a = credits(smallDb.where(), cards, k, random);
            const std::vector<double> b = credits(where, cards, k, random);
            smallMs.insert(smallMs.end(), a.begin(), a.end());
            largeMs.insert(largeMs.end(), b.begin(), b.end());
        }
        const bench::Series small = bench::summary(std::move(smallMs));
        const bench::Series large = bench::summary(std::move(largeMs));
        bench::printRow("credit, ledger 1/card", e.constData(), small, bench::peakRssMb());
        char op[64];
        std::snprintf(op, sizeof op, "credit, ledger %lldM", movements / 1000000);
        bench::printRow(op, e.constData(), large, bench::peakRssMb());
        std::printf("# %s: credit with %lld movements in the ledger %.2fx the credit with one per card"
                    " (medians, alternated in rounds of 50)\n",
                    e.constData(), movements, large.median / small.median);

        random.seed(3);
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            const QString code = cardCode(int(random.bounded(cards)) + 1);
            timer.start();
            const data::Historico h = data::historicoDoCodigo(where, code);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!h.encontrado || h.movimentos.empty())
                rt::raise(5, QStringLiteral("no history for %1").arg(code));
        }
        bench::printRow("history of 1 card", e.constData(), bench::summary(std::move(ms)), bench::peakRssMb());

        ms.clear();
        for (int i = 0; i < 3; ++i) {
            timer.start();
            const data::Verificacao v = data::verificar(where);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!v.certo() || v.cartoes != cards)
                rt::raise(5, QStringLiteral("verify found %1 cards wrong").arg(v.cartoesErrados.size()));
        }
        std::snprintf(op, sizeof op, "verify, %dk cards", cards / 1000);
        bench::printRow(op, e.constData(), bench::summary(std::move(ms)), bench::peakRssMb());
    } catch (const rt::RuntimeError &err) {
        std::fprintf(stderr, "%s\n", err.what());
        return 1;
    }
    return 0;
}
