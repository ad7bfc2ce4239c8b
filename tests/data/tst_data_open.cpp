// Error numbers, locations and the refusals of opening, none of which needs a database server.
#include "data/connection.h"
#include "data/database.h"
#include "data/errors.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

using data::Engine;

class TstDataOpen : public QObject {
    Q_OBJECT

private:
    static int openError(const data::Location &where, QString *description = nullptr)
    {
        try {
            data::Connection c(where);
        } catch (const rt::RuntimeError &e) {
            if (description)
                *description = e.description();
            return e.number();
        }
        return 0;
    }

private slots:
    void errorNumbers_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");
        QTest::newRow("sqlite busy") << Engine::SQLite << "5" << 3218;
        QTest::newRow("sqlite busy snapshot") << Engine::SQLite << "517" << 3218;
        QTest::newRow("sqlite locked") << Engine::SQLite << "6" << 3218;
        QTest::newRow("sqlite locked shared cache") << Engine::SQLite << "262" << 3218;
        QTest::newRow("sqlite cannot open") << Engine::SQLite << "14" << 3044;
        QTest::newRow("sqlite cannot open isdir") << Engine::SQLite << "526" << 3044;
        QTest::newRow("sqlite not a database") << Engine::SQLite << "26" << 3343;
        QTest::newRow("sqlite check constraint") << Engine::SQLite << "275" << 6;
        QTest::newRow("sqlite not null constraint") << Engine::SQLite << "1299" << 3146;
        QTest::newRow("sqlite syntax") << Engine::SQLite << "1" << 3146;
        QTest::newRow("sqlite no code") << Engine::SQLite << "" << 3146;
        QTest::newRow("pg lock not available") << Engine::PostgreSQL << "55P03" << 3218;
        QTest::newRow("pg serialization") << Engine::PostgreSQL << "40001" << 3260;
        QTest::newRow("pg deadlock") << Engine::PostgreSQL << "40P01" << 3260;
        QTest::newRow("pg libpq failure") << Engine::PostgreSQL << "" << 3044;
        QTest::newRow("pg connection failure") << Engine::PostgreSQL << "08006" << 3044;
        QTest::newRow("pg admin shutdown") << Engine::PostgreSQL << "57P01" << 3044;
        QTest::newRow("pg no database") << Engine::PostgreSQL << "3D000" << 3044;
        QTest::newRow("pg integer out of range") << Engine::PostgreSQL << "22003" << 6;
        QTest::newRow("pg undefined table") << Engine::PostgreSQL << "42P01" << 3146;
        QTest::newRow("pg syntax") << Engine::PostgreSQL << "42601" << 3146;
    }
    void errorNumbers()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, code);
        QFETCH(int, number);
        const QSqlError error(QStringLiteral("driver"), QStringLiteral("database"), QSqlError::StatementError, code);
        QCOMPARE(data::errorNumber(engine, error), number);
    }

    // The reason a message shows beside the number: Portuguese for what a shop can act on, the
    // engine's own text otherwise.
    void engineReasons_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString locked = QStringLiteral("A base de dados está bloqueada por outro posto.");
        const QString readOnly =
            QStringLiteral("A base de dados só pode ser lida: o ficheiro, a pasta ou o servidor não deixam gravar.");
        const QString full = QStringLiteral("O disco da base de dados está cheio.");
        const QString noCards =
            QStringLiteral("A base de dados não tem a tabela cartões. As tabelas criam-se com: dorvos-admin init");
        QTest::newRow("sqlite busy") << Engine::SQLite << "5" << "database is locked" << locked;
        QTest::newRow("sqlite read-only") << Engine::SQLite << "8" << "attempt to write a readonly database" << readOnly;
        QTest::newRow("sqlite read-only, moved") << Engine::SQLite << "1032" << "attempt to write a readonly database"
                                                  << readOnly;
        QTest::newRow("sqlite disk full") << Engine::SQLite << "13" << "database or disk is full" << full;
        QTest::newRow("sqlite no such table") << Engine::SQLite << "1" << "no such table: cartões" << noCards;
        QTest::newRow("sqlite other error") << Engine::SQLite << "1" << "near \"x\": syntax error"
                                             << "near \"x\": syntax error";
        QTest::newRow("pg lock not available") << Engine::PostgreSQL << "55P03"
                                               << "ERROR:  canceling statement due to lock timeout" << locked;
        QTest::newRow("pg read-only") << Engine::PostgreSQL << "25006"
                                      << "ERROR:  cannot execute UPDATE in a read-only transaction" << readOnly;
        QTest::newRow("pg disk full") << Engine::PostgreSQL << "53100"
                                      << "ERROR:  could not extend file: No space left on device" << full;
        QTest::newRow("pg undefined table") << Engine::PostgreSQL << "42P01"
                                            << "ERROR:  relation \"cartões\" does not exist\nLINE 1: SELECT" << noCards;
        QTest::newRow("pg other error") << Engine::PostgreSQL << "42601" << "ERROR:  syntax error at or near \"x\""
                                        << "ERROR:  syntax error at or near \"x\"";
    }
    void engineReasons()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const QSqlError error(QStringLiteral("Unable to execute statement"), text, QSqlError::StatementError, code);
        QCOMPARE(data::engineReason(engine, error), reason);
        // What the screens show: the reason and the database, raised as an engine error.
        const data::Location where = data::sqliteLocation(QStringLiteral("/srv/loja/dorvos.mdb"));
        try {
            data::raiseEngineError(engine, error, where);
        } catch (const data::EngineError &e) {
            QCOMPARE(e.description(), QStringLiteral("%1 (%2)").arg(reason, where.describe()));
            return;
        }
        QFAIL("no engine error raised");
    }

    void lockConflictGroups()
    {
        for (int n : {3046, 3158, 3186, 3187, 3188, 3189, 3218, 3260}) {
            QVERIFY2(data::isLockConflict(n, true), qPrintable(QString::number(n)));
            QVERIFY2(data::isLockConflict(n, false), qPrintable(QString::number(n)));
        }
        QVERIFY(data::isLockConflict(3197, true));
        QVERIFY(!data::isLockConflict(3197, false));
        for (int n : {3185, 3190, 3044, 3146, 3343, 6, 13})
            QVERIFY2(!data::isLockConflict(n, true), qPrintable(QString::number(n)));
        QVERIFY(data::isUnreachable(3044));
        QVERIFY(data::isUnreachable(3420));
        QVERIFY(!data::isUnreachable(3218));
    }

    void describeNeverShowsPasswords()
    {
        const data::Location l =
            data::postgresLocation(QStringLiteral("postgresql://loja:s3gr3do@servidor:5433/dorvos?sslmode=require&password=outro"));
        const QString d = l.describe();
        QVERIFY2(!d.contains(QLatin1String("s3gr3do")) && !d.contains(QLatin1String("outro")), qPrintable(d));
        QVERIFY2(d.contains(QLatin1String("loja@servidor:5433/dorvos")) && d.contains(QLatin1String("sslmode=require")),
                 qPrintable(d));
        // Nor in the message of a failed connection.
        const data::Location closed =
            data::postgresLocation(QStringLiteral("postgresql://loja:s3gr3do@127.0.0.1:1/dorvos"));
        QString description;
        QCOMPARE(openError(closed, &description), 3044);
        QVERIFY2(!description.contains(QLatin1String("s3gr3do")), qPrintable(description));
    }

    void currentLocationFollowsSettings()
    {
        startup::Geral &g = startup::geral();
        g.CaminhoBase = QStringLiteral("/srv/loja/dorvos.txt");
        g.settings.baseUrl.clear();
        data::Location l = data::currentLocation();
        QCOMPARE(l.engine, Engine::SQLite);
        QCOMPARE(l.path, QStringLiteral("/srv/loja/dorvos.mdb"));
        g.settings.baseUrl = QStringLiteral("postgresql://loja@servidor/dorvos");
        l = data::currentLocation();
        QCOMPARE(l.engine, Engine::PostgreSQL);
        QCOMPARE(l.url, g.settings.baseUrl);
        g.settings.baseUrl.clear();
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("where"); // relative to a temporary folder, or a URL
        QTest::newRow("missing folder") << "nao-existe/dorvos.mdb";
        QTest::newRow("missing file") << "dorvos.mdb";
        QTest::newRow("a folder at the path") << "pasta.mdb";
        QTest::newRow("postgres closed port") << "postgresql://postgres@127.0.0.1:1/dorvos";
        QTest::newRow("postgres not a url") << "postgresql://[nada";
        QTest::newRow("other scheme") << "mysql://loja@servidor/dorvos";
    }
    void unreachable()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.mdb")));
        const bool url = where.contains(QLatin1String("://"));
        const data::Location l =
            url ? data::postgresLocation(where) : data::sqliteLocation(QDir(dir.path()).filePath(where));
        QString description;
        QCOMPARE(openError(l, &description), 3044);
        QVERIFY2(!description.isEmpty(), "the description says which database");
        if (!url) {
            QVERIFY2(description.contains(QDir::toNativeSeparators(l.path)), qPrintable(description));
            // The counter program never creates a database.
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"pasta.mdb"});
        }
    }

    void notADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("legacy access file") << jet;
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("shorter than the header") << QByteArray("SQLite format");
        QTest::newRow("text") << QByteArray("\"C:\\LOJA\\DORVOS.TXT\"\r\n");
        QTest::newRow("header without its nul") << QByteArray("SQLite format 3 and more text after it");
    }
    void notADatabase()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("dorvos.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QDateTime modified = QFileInfo(path).lastModified();

        QString description;
        QCOMPARE(openError(data::sqliteLocation(path), &description), 3343);
        QVERIFY2(description.contains(QDir::toNativeSeparators(path)), qPrintable(description));

        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"dorvos.mdb"}); // no journal left behind
    }
};

QTEST_GUILESS_MAIN(TstDataOpen)
#include "tst_data_open.moc"
