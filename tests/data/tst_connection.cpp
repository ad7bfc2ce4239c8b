// The connection layer on the engine of DORVOS_TEST_ENGINE: locks, transactions, session
// settings, and the idle connection kept between operations.
#include "enginedb.h"
#include "errors.h"

#include "data/cartoes.h"
#include "data/movimentos.h"
#include "data/connection.h"
#include "data/errors.h"
#include "platform/runtime.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

namespace {
// Other server processes on the test database, by pid.
QList<int> otherBackends(data::Connection &c)
{
    QList<int> pids;
    for (const auto &row : c.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                                  "AND pid <> pg_backend_pid() ORDER BY pid"))
                               .exec()
                               .rows())
        pids << row.first().toInt();
    return pids;
}
} // namespace

class TstConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

    bool postgres() const { return db_->engine() == data::Engine::PostgreSQL; }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("connection|still in use"),
                                                QRegularExpression::CaseInsensitiveOption));
        db_->clear();
    }
    void cleanup() { data::setLockTimeoutMs(5000); }
    void cleanupTestCase() { db_.reset(); }

    void writeLockedByAnotherConnection()
    {
        data::setLockTimeoutMs(300);
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        {
            data::Connection holder(db_->location());
            holder.begin();
            holder.query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos WHERE ID = ?")).bind(id).exec();
            const int number = raisedNumber([&] { data::creditarCartao(db_->location(), QStringLiteral("100001"), 50, QString(), data::novaOperacao()); });
            QCOMPARE(number, 3218);
            QVERIFY(data::isLockConflict(number, true) && data::isLockConflict(number, false));
            holder.rollback();
        }
        QCOMPARE(db_->card(id)->dorvos.toInt(), 100);
        // Once the other workstation is done, the same credit goes through.
        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 50, QString(), data::novaOperacao()).dorvos, 150);
    }

    // The engine's own conditions reach the user as reasons in Portuguese, with the database named.
    void reasonsFromTheEngine_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("reason");
        QTest::newRow("locked") << "locked" << 3218 << "A base de dados está bloqueada por outro posto.";
        QTest::newRow("read-only") << "read-only" << 3146
                                   << "A base de dados só pode ser lida: o ficheiro, a pasta ou o servidor não "
                                      "deixam gravar.";
        QTest::newRow("before init") << "no tables" << 3146
                                     << "A base de dados não tem a tabela cartões. As tabelas criam-se com: "
                                        "dorvos-admin init";
    }
    void reasonsFromTheEngine()
    {
        QFETCH(QString, condition);
        QFETCH(int, number);
        QFETCH(QString, reason);
        std::unique_ptr<EngineDatabase> empty;
        data::Location where = db_->location();
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        std::unique_ptr<data::Connection> holder;
        if (condition == QLatin1String("locked")) {
            data::setLockTimeoutMs(300);
            holder = std::make_unique<data::Connection>(where);
            holder->begin();
            holder->query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos WHERE ID = ?")).bind(id).exec();
        } else if (condition == QLatin1String("read-only")) {
            // Running as root, a file's permissions stop nothing: the server's setting shows it.
            if (!postgres())
                QSKIP("a read-only SQLite file needs a user that permissions apply to");
            // The session is the one the next operation takes up again.
            data::Connection session(where);
            session.exec(QStringLiteral("SET default_transaction_read_only = on"));
        } else {
            empty = std::make_unique<EngineDatabase>(EngineDatabase::Tables::None);
            QVERIFY(empty->isReady());
            where = empty->location();
            // A database of the engine with no tables in it (PostgreSQL: already made so).
            if (!postgres()) {
                data::Connection create(where, data::Connection::Mode::MayCreate);
                create.exec(QStringLiteral("PRAGMA user_version = 1"));
            }
        }
        try {
            data::creditarCartao(where, QStringLiteral("100001"), 50, QString(), data::novaOperacao());
            data::LibertaBloqueios();
            QFAIL("credited");
        } catch (const data::EngineError &e) {
            data::LibertaBloqueios();
            QCOMPARE(e.number(), number);
            QCOMPARE(e.description(), QStringLiteral("%1 (%2)").arg(reason, where.describe()));
        }
        QCOMPARE(db_->card(id)->dorvos.toInt(), 100);
    }

    void failedOperationRollsBack()
    {
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        const int number = raisedNumber([&] {
            data::inTransaction(db_->location(), [&](data::Connection &c) {
                c.query(QStringLiteral("UPDATE cartões SET Dorvos = 1 WHERE ID = ?")).bind(id).exec();
                c.query(QStringLiteral("INSERT INTO prémios (descrição, Dorvos) VALUES ('Caneca', 10)")).exec();
                c.query(QStringLiteral("SELECT nada FROM tabela_que_nao_existe")).exec();
            });
        });
        QCOMPARE(number, 3146);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 100);
        QVERIFY(db_->prizes().isEmpty());
        // A connection dropped without commit leaves nothing behind either.
        {
            data::Connection c(db_->location());
            c.begin();
            c.query(QStringLiteral("UPDATE cartões SET Dorvos = 2 WHERE ID = ?")).bind(id).exec();
        }
        QCOMPARE(db_->card(id)->dorvos.toInt(), 100);
    }

    void nestedAndRepeatedConnections()
    {
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        for (int i = 0; i < 30; ++i) {
            data::Connection outer(db_->location());
            auto q = outer.query(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = ?"));
            q.bind(QStringLiteral("100001")).exec();
            QVERIFY(q.next());
            {
                data::Connection inner(db_->location());
                QCOMPARE(inner.query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toInt(), 1);
            }
            QCOMPARE(q.value(0).toInt(), 100);
            QVERIFY(!q.next());
        }
    }

    void statementWhileReadingRows()
    {
        // Walking one result while other statements run on the same connection.
        for (const char *name : {"Caneca", "Toalha", "Bicicleta"})
            db_->addPrize(QString::fromLatin1(name), 100);
        int visited = 0;
        data::inTransaction(db_->location(), [&](data::Connection &c) {
            auto prizes = c.query(QStringLiteral("SELECT Id FROM prémios ORDER BY Id"));
            prizes.exec();
            while (prizes.next()) {
                c.query(QStringLiteral("UPDATE prémios SET saidas = saidas + 1 WHERE Id = ?")).bind(prizes.value(0)).exec();
                QCOMPARE(c.query(QStringLiteral("SELECT saidas FROM prémios WHERE Id = ?")).bind(prizes.value(0)).exec().scalar().toInt(), 1);
                ++visited;
            }
        });
        QCOMPARE(visited, 3);
        for (const auto &p : db_->prizes())
            QCOMPARE(p.saidas.toInt(), 1);
    }

    void sessionSettings()
    {
        if (!postgres()) {
            // A file left in WAL mode (which fails on network folders) is put back to a rollback journal.
            {
                data::Connection c(db_->location());
                QCOMPARE(c.query(QStringLiteral("PRAGMA journal_mode=WAL")).exec().scalar().toString(), QStringLiteral("wal"));
            }
            data::LibertaBloqueios(); // as another program would leave it
            data::Connection c(db_->location());
            QCOMPARE(c.query(QStringLiteral("PRAGMA journal_mode")).exec().scalar().toString(), QStringLiteral("delete"));
            QCOMPARE(c.query(QStringLiteral("PRAGMA synchronous")).exec().scalar().toInt(), 2); // FULL
            const int cache = c.query(QStringLiteral("PRAGMA cache_size")).exec().scalar().toInt();
            // A large operation's cache does not outlive it.
            {
                data::Connection large(db_->location());
                large.setCacheSizeKb(32768);
            }
            data::Connection next(db_->location());
            QCOMPARE(next.query(QStringLiteral("PRAGMA cache_size")).exec().scalar().toInt(), cache);
            return;
        }
        {
            data::Connection c(db_->location());
            QCOMPARE(c.query(QStringLiteral("SHOW lock_timeout")).exec().scalar().toString(), QStringLiteral("5s"));
            c.begin();
            QCOMPARE(c.query(QStringLiteral("SHOW transaction_isolation")).exec().scalar().toString(),
                     QStringLiteral("read committed"));
            c.commit();
        }
        data::setLockTimeoutMs(300);
        data::Connection c(db_->location());
        QCOMPARE(c.query(QStringLiteral("SHOW lock_timeout")).exec().scalar().toString(), QStringLiteral("300ms"));
    }

    // The idle SQLite connection serves only the file it opened: a file put in its place, removed,
    // or overwritten by something else is met as a new connection would meet it.
    void idleSqliteFollowsTheFile()
    {
        if (postgres())
            QSKIP("SQLite only");
        const QString path = db_->location().path;
        const QString saved = path + QStringLiteral(".guardado");
        QFile::remove(saved);
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 101);
        QVERIFY(QFile::copy(path, saved));
        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 102);

        // A restored copy renamed over the path: the credit lands in it, not in the old file.
        const QString other = path + QStringLiteral(".outro");
        QFile::remove(other);
        QVERIFY(QFile::copy(saved, other));
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 102);

        QVERIFY(QFile::remove(path));
        QCOMPARE(raisedNumber([&] { data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()); }),
                 int(data::PathUnreachable));

        // Another file written at the path is refused and left as it was.
        QVERIFY(QFile::copy(saved, path));
        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 102);
        const QByteArray legacy = QByteArray("Standard Jet DB") + QByteArray(4081, '\x01');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(f.write(legacy), legacy.size());
        }
        QCOMPARE(raisedNumber([&] { data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()); }),
                 int(data::NotADatabase));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), legacy);
        }
        QFile::remove(path);
        QVERIFY(QFile::rename(saved, path));
    }

    // A second connection to the file, opened while the first holds the write lock, leaves that
    // lock in place: another workstation still has to wait. (Closing any descriptor of a file
    // drops every POSIX lock the process holds on it.)
    void secondConnectionKeepsTheLock()
    {
        if (postgres())
            QSKIP("SQLite only");
        const QString path = db_->location().path;
        const auto otherProcessWrites = [&] {
            QProcess p;
            p.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 0"), path,
                                                 QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")});
            if (!p.waitForFinished(10000))
                return QStringLiteral("no answer");
            return p.exitCode() == 0 ? QStringLiteral("written") : QString::fromUtf8(p.readAllStandardError()).trimmed();
        };
        data::LibertaBloqueios();
        QCOMPARE(otherProcessWrites(), QStringLiteral("written"));
        data::Connection writer(db_->location());
        writer.begin();
        for (int i = 0; i < 2; ++i) {
            data::Connection second(db_->location());
            second.query(QStringLiteral("SELECT count(*) FROM cartões")).exec().finish(); // reads beside the writer
            const QString other = otherProcessWrites();
            QVERIFY2(other.contains(QStringLiteral("locked")), qPrintable(other));
            data::LibertaBloqueios(); // the second time, opened anew after this one is closed
        }
        writer.rollback();
        QCOMPARE(otherProcessWrites(), QStringLiteral("written"));
    }

    void idleConnectionReplacedWhenDropped()
    {
        if (!postgres())
            QSKIP("PostgreSQL only: a dropped server session");
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        data::Connection watcher(db_->location());
        data::LibertaBloqueios();
        QVERIFY(otherBackends(watcher).isEmpty());

        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 101);
        const QList<int> idle = otherBackends(watcher);
        QCOMPARE(idle.size(), 1); // kept between operations

        // The server drops it (restart, idle timeout, administrator).
        QVERIFY(watcher.query(QStringLiteral("SELECT pg_terminate_backend(?)")).bind(idle.first()).exec().scalar().toBool());
        QTRY_VERIFY(otherBackends(watcher).isEmpty());

        QCOMPARE(data::creditarCartao(db_->location(), QStringLiteral("100001"), 1, QString(), data::novaOperacao()).dorvos, 102);
        const QList<int> replaced = otherBackends(watcher);
        QCOMPARE(replaced.size(), 1);
        QVERIFY(replaced.first() != idle.first());

        // LibertaBloqueios leaves nothing open on the server.
        data::LibertaBloqueios();
        QTRY_VERIFY(otherBackends(watcher).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
