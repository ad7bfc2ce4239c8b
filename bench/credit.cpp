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
#include "options.h"
#include "data/cartoes.h"
#include "data/movimentos.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::cardCode;

// Times credits of 1 dorvo to random cards; fresh = drop the idle connection before each one.
std::vector<double> credit(const data::Location &where, int cards, int credits, bool fresh, qint64 *credited,
                           quint32 seed = 0)
{
    QRandomGenerator random(20240611 + seed);
    for (int i = 0; i < 5; ++i) // warm-up: caches, the first connection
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
    return ms;
}

void append(std::vector<double> &to, const std::vector<double> &from) { to.insert(to.end(), from.begin(), from.end()); }

// Today's credit without its movement, as it was before the ledger: find the card, update it,
// in one transaction (on PostgreSQL BEGIN, SELECT, UPDATE, COMMIT).
std::vector<double> creditWithoutLedger(const data::Location &where, int cards, int credits, qint64 *credited,
                                        quint32 seed)
{
    QRandomGenerator random(20240612 + seed);
    const auto once = [&](const QString &code) {
        return data::inTransaction(where, [&](data::Connection &c) {
            const QVariant id = data::primeiroCartao(c, code);
            return c.query(QStringLiteral("UPDATE cartões SET Dorvos = COALESCE(Dorvos, 0) + ?,"
                                          " Nome = CASE WHEN TRIM(COALESCE(Nome, '')) = '' THEN ? ELSE Nome END"
                                          " WHERE ID = ? AND CAST(COALESCE(Dorvos, 0) AS BIGINT) + ? BETWEEN -2147483648 AND 2147483647"
                                          " RETURNING Dorvos"))
                .bind(1)
                .bind(QStringLiteral("Cliente"))
                .bind(id)
                .bind(qint64(1))
                .exec()
                .first()
                .has_value();
        });
    };
    for (int i = 0; i < 5; ++i)
        *credited += once(cardCode(int(random.bounded(cards)) + 1));
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < credits; ++i) {
        const QString c = cardCode(int(random.bounded(cards)) + 1);
        timer.start();
        const bool found = once(c);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!found)
            rt::raise(5, QStringLiteral("card %1 not found").arg(c));
        ++*credited;
    }
    return ms;
}

// The engine's own limit: one durable single-row UPDATE of a card found by its code, the
// connection kept open. SQLite: the C API on the same file, with the program's journal and sync
// settings; PostgreSQL: one autocommitted statement over libpq.
std::vector<double> bareUpdate(const data::Location &where, int cards, int credits, qint64 *credited, quint32 seed)
{
    QRandomGenerator random(20240613 + seed);
    std::vector<double> ms;
    QElapsedTimer timer;
    const char *sql = where.engine == data::Engine::SQLite ? "UPDATE cartões SET Dorvos = Dorvos + 1 WHERE Código = ?"
                                                           : "UPDATE cartões SET dorvos = dorvos + 1 WHERE código = $1";
    if (where.engine == data::Engine::SQLite) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(where.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            rt::raise(5, QStringLiteral("sqlite3_open_v2 failed"));
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        for (int i = 0; i < credits + 5; ++i) {
            const QByteArray code = cardCode(int(random.bounded(cards)) + 1).toUtf8();
            timer.start();
            sqlite3_bind_text(stmt, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                rt::raise(5, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(stmt);
            if (i >= 5)
                ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            ++*credited;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    } else {
        PGconn *conn = PQconnectdb(where.url.toUtf8().constData());
        if (PQstatus(conn) != CONNECTION_OK)
            rt::raise(5, QString::fromUtf8(PQerrorMessage(conn)));
        for (int i = 0; i < credits + 5; ++i) {
            const QByteArray code = cardCode(int(random.bounded(cards)) + 1).toUtf8();
            const char *values[] = {code.constData()};
            timer.start();
            PGresult *r = PQexecParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                rt::raise(5, QString::fromUtf8(PQerrorMessage(conn)));
            if (i >= 5)
                ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            ++*credited;
        }
        PQfinish(conn);
    }
    return ms;
}

void print(const char *operation, const char *engine, const bench::Series &s)
{
    bench::printRow(operation, engine, s, bench::peakRssMb());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const QString engine = options.engine(), folder = options.folder();
    const QString label = options.text(QStringLiteral("--label")), pgOptions = options.text(QStringLiteral("--pg-options"));
    const int cards = int(options.number(QStringLiteral("--cards"), 1000000));
    const int credits = int(options.number(QStringLiteral("--credits"), 2000));

    try {
        bench::Database db(engine, folder, QStringLiteral("credit"), pgOptions);
        const data::Location &where = db.where();
        QElapsedTimer timer;
        timer.start();
        db.fillCards(cards, QStringLiteral("Cliente "));
        std::printf("# %s: %d cards generated in %.1f s\n", qPrintable(label.isEmpty() ? engine : label), cards, double(timer.elapsed()) / 1000.0);

        qint64 credited = 0;
        const QByteArray e = (label.isEmpty() ? engine : label).toLatin1();
        // In rounds of 50 each, so that a busy moment of the disk falls on all three alike.
        std::vector<double> bareMs, withoutMs, withMs;
        for (int done = 0; done < credits; done += 50) {
            const int k = std::min(50, credits - done);
            append(bareMs, bareUpdate(where, cards, k, &credited, quint32(done)));
            append(withoutMs, creditWithoutLedger(where, cards, k, &credited, quint32(done)));
            append(withMs, credit(where, cards, k, false, &credited, quint32(done)));
        }
        const bench::Series bare = bench::summary(std::move(bareMs));
        const bench::Series without = bench::summary(std::move(withoutMs));
        const bench::Series with = bench::summary(std::move(withMs));
        print("bare engine UPDATE by code", e.constData(), bare);
        print("credit, no ledger (before)", e.constData(), without);
        print("credit (1 sale)", e.constData(), with);
        std::printf("# %s: credit with its movement %.2fx the credit without it, %.2fx the bare engine's durable"
                    " UPDATE (medians, same run)\n",
                    e.constData(), with.median / without.median, with.median / bare.median);
        if (where.engine == data::Engine::PostgreSQL)
            print("credit (new connection each)", e.constData(),
                  bench::summary(credit(where, cards, credits / 4, true, &credited)));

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
