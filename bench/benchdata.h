#pragma once
// The benchmarks' own data: a new database on either engine (an SQLite file in a folder, or a new
// database on the server of DORVOS_TEST_PG_URL), filled with many cards and prizes, removed at the end.
#include "common.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace bench {

// Card codes as the batch creation makes them: 13 digits.
inline QString cardCode(int n) { return QStringLiteral("2%1").arg(n, 12, 10, QLatin1Char('0')); }

// Cards 1..cards in one statement: code cardCode(i), name `name` followed by i, balance i % 5000.
inline void insertCards(data::Connection &c, int cards, const QString &name)
{
    if (c.engine() == data::Engine::SQLite)
        c.query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "INSERT INTO cartões (Código, Nome, Dorvos) "
                               "SELECT '2' || printf('%012d', i), ? || i, i % 5000 FROM n"))
            .bind(cards)
            .bind(name)
            .exec();
    else
        c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) "
                               "SELECT '2' || lpad(i::text, 12, '0'), CAST(? AS text) || i, i % 5000 "
                               "FROM generate_series(1, ?) AS i"))
            .bind(name)
            .bind(cards)
            .exec();
}

class Database {
public:
    // engine: "sqlite" (a file in folder) or "postgres"; pgOptions: server settings for the
    // connections to the new database ("-c name=value"). Raises rt::RuntimeError.
    Database(const QString &engine, const QString &folder, const QString &name, const QString &pgOptions = {})
    {
        if (engine == QLatin1String("postgres")) {
            adminUrl_ = qEnvironmentVariable("DORVOS_TEST_PG_URL");
            if (adminUrl_.isEmpty())
                rt::raise(5, QStringLiteral("DORVOS_TEST_PG_URL is not set (source scripts/pg.sh && pg_start)"));
            dbName_ = QStringLiteral("dorvos_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
            data::Connection(data::postgresLocation(adminUrl_)).exec(QStringLiteral("CREATE DATABASE %1").arg(dbName_));
            QUrl url(adminUrl_);
            url.setPath(QLatin1Char('/') + dbName_);
            if (!pgOptions.isEmpty())
                url.setQuery(QStringLiteral("options=") + QString::fromLatin1(QUrl::toPercentEncoding(pgOptions)));
            where_ = data::postgresLocation(url.toString(QUrl::FullyEncoded));
        } else {
            where_ = data::sqliteLocation(QDir(folder).filePath(QStringLiteral("bench-%1.mdb").arg(name)));
            QFile::remove(where_.path);
        }
        data::initDatabase(where_);
    }
    ~Database()
    {
        try {
            data::LibertaBloqueios();
            if (kept_)
                return;
            if (!dbName_.isEmpty())
                data::Connection(data::postgresLocation(adminUrl_))
                    .exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName_));
            else
                QFile::remove(where_.path);
            data::LibertaBloqueios();
        } catch (const rt::RuntimeError &) {
        }
    }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const data::Location &where() const { return where_; }
    // Left in place at the end, for a later run's --use.
    void keep() { kept_ = true; }
    // "path-or-url" as a worker process takes it.
    QString address() const { return where_.engine == data::Engine::PostgreSQL ? where_.url : where_.path; }

    // Cards 1..cards (insertCards, named "Cliente i") and prizes 1..prizes, then statistics.
    void fill(int cards, int prizes) const
    {
        const bool sqlite = where_.engine == data::Engine::SQLite;
        data::inTransaction(where_, [&](data::Connection &c) {
            insertCards(c, cards, QStringLiteral("Cliente "));
            c.query(sqlite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                            "INSERT INTO prémios (descrição, Dorvos, saidas) "
                                            "SELECT 'Prémio ' || i, (i % 200) * 250, i % 17 FROM n")
                           : QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) "
                                            "SELECT 'Prémio ' || i, (i % 200) * 250, i % 17 FROM generate_series(1, ?) AS i"))
                .bind(prizes)
                .exec();
            data::registarAberturas(c); // the ledger starts reconciled
        });
        data::Connection c(where_);
        c.exec(QStringLiteral("ANALYZE"));
    }

    // Cards alone (insertCards), then the statistics of their table.
    void fillCards(int cards, const QString &name) const
    {
        data::inTransaction(where_, [&](data::Connection &c) {
            insertCards(c, cards, name);
            data::registarAberturas(c); // the ledger starts reconciled
        });
        data::Connection c(where_);
        c.exec(where_.engine == data::Engine::SQLite ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE cartões"));
    }

private:
    bool kept_ = false;
    data::Location where_;
    QString adminUrl_, dbName_;
};

} // namespace bench
