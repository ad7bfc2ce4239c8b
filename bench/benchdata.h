#pragma once
// The benchmarks' own data: a new database on either engine (an SQLite file in a folder, or a new
// database on the server of DORVOS_TEST_PG_URL), filled with many cards and prizes, removed at the end.
#include "data/connection.h"
#include "data/database.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/resource.h>

namespace bench {

inline double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Card codes as the batch creation makes them: 13 digits.
inline QString cardCode(int n) { return QStringLiteral("2%1").arg(n, 12, 10, QLatin1Char('0')); }

class Database {
public:
    // engine: "sqlite" (a file in folder) or "postgres". Raises rt::RuntimeError.
    Database(const QString &engine, const QString &folder, const QString &name)
    {
        if (engine == QLatin1String("postgres")) {
            adminUrl_ = qEnvironmentVariable("DORVOS_TEST_PG_URL");
            if (adminUrl_.isEmpty())
                rt::raise(5, QStringLiteral("DORVOS_TEST_PG_URL is not set (source scripts/pg.sh && pg_start)"));
            dbName_ = QStringLiteral("dorvos_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
            data::Connection(data::postgresLocation(adminUrl_)).exec(QStringLiteral("CREATE DATABASE %1").arg(dbName_));
            QUrl url(adminUrl_);
            url.setPath(QLatin1Char('/') + dbName_);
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
    // "path-or-url" as a worker process takes it.
    QString address() const { return where_.engine == data::Engine::PostgreSQL ? where_.url : where_.path; }

    // Cards 1..cards (code cardCode(i), balance i % 5000) and prizes 1..prizes, then statistics.
    void fill(int cards, int prizes) const
    {
        const bool sqlite = where_.engine == data::Engine::SQLite;
        data::inTransaction(where_, [&](data::Connection &c) {
            c.query(sqlite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                            "INSERT INTO cartões (Código, Nome, Dorvos) "
                                            "SELECT '2' || printf('%012d', i), 'Cliente ' || i, i % 5000 FROM n")
                           : QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) "
                                            "SELECT '2' || lpad(i::text, 12, '0'), 'Cliente ' || i, i % 5000 "
                                            "FROM generate_series(1, ?) AS i"))
                .bind(cards)
                .exec();
            c.query(sqlite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                            "INSERT INTO prémios (descrição, Dorvos, saidas) "
                                            "SELECT 'Prémio ' || i, (i % 200) * 250, i % 17 FROM n")
                           : QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) "
                                            "SELECT 'Prémio ' || i, (i % 200) * 250, i % 17 FROM generate_series(1, ?) AS i"))
                .bind(prizes)
                .exec();
        });
        data::Connection c(where_);
        c.exec(QStringLiteral("ANALYZE"));
    }

private:
    data::Location where_;
    QString adminUrl_, dbName_;
};

} // namespace bench
