// dorvos-admin backup and restore, run as the administrator runs them, on both engines.
#include "adminrun.h"
#include "enginedb.h"
#include "startfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

#include <unistd.h>

using testsupport::EngineDatabase;
using testsupport::StartFolder;

namespace {
using Run = testsupport::AdminRun;

// No terminal: restore must be told --yes.
Run admin(const QString &folder, const QStringList &args)
{
    // Every call to the administration tool in this file goes through here, with the tool's path
    // fixed at build time by DORVOS_ADMIN; callers read the exit code, standard output and
    // standard error from the returned Run.
    return testsupport::runAdmin(QStringLiteral(DORVOS_ADMIN), folder, args);
}

// The first argument given to each credit worker: any engine other than SQLite is passed as
// "postgres".
QString engineName() { return testsupport::testEngine() == data::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres"); }
// An SQLite database is reached by its file path and the other engine by its URL; the worker gets
// whichever matches the engine.
QString whereOf(const EngineDatabase &db) { return db.engine() == data::Engine::SQLite ? db.location().path : db.location().url; }

// Holds the credit_worker processes started by a test, owned through unique_ptr so they stay alive
// until the struct is destroyed; call start as often as needed, then allDone once the operation
// under test has run.
struct Workers {
    std::vector<std::unique_ptr<QProcess>> processes;
    // Launches n workers with the same arguments and does not wait for any of them to start or
    // finish; for example, start(db, "100001", 3, 150) launches three workers for card 100001,
    // each given 150.
    void start(const EngineDatabase &db, const QString &code, int n, int times)
    {
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            // Merging the channels means that readAllStandardOutput in allDone also returns a
            // failed worker's error output.
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral(DORVOS_CREDIT_WORKER), {engineName(), whereOf(db), code, QString::number(times)});
            processes.push_back(std::move(p));
        }
    }
    // Waits up to 300000 ms for each worker that is still running and returns false at the first
    // worker that timed out, did not exit normally or exited non-zero, after logging its output;
    // workers after that one are not checked.
    bool allDone()
    {
        for (auto &p : processes)
            // waitForFinished() is false for a process that has already ended.
            if ((p->state() != QProcess::NotRunning && !p->waitForFinished(300000)) || p->exitStatus() != QProcess::NormalExit
                || p->exitCode() != 0) {
                qWarning("credit_worker ended with %d: %s", p->exitCode(), p->readAllStandardOutput().constData());
                return false;
            }
        return true;
    }
};

// "  Cartões   20   20" -> {20, 20}
QList<qint64> countRow(const QString &out, const QString &label)
{
    // The label is inserted into the pattern without escaping, and MultilineOption anchors ^ and $
    // at each line, so only a whole output line with the label and two signed integers matches;
    // with no match the list is empty, so callers check the size before indexing.
    const QRegularExpression re(QStringLiteral("^\\s*%1\\s+(-?\\d+)\\s+(-?\\d+)\\s*$").arg(label),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    return m.hasMatch() ? QList<qint64>{m.captured(1).toLongLong(), m.captured(2).toLongLong()} : QList<qint64>{};
}

// Takes the rest of the matching line, because . does not cross a newline, and trims it; when
// nothing matches, captured(1) is empty and so is the result.
QString copyPath(const QString &out)
{
    const auto m = QRegularExpression(QStringLiteral("Cópia feita e conferida: (.*)")).match(out);
    return m.captured(1).trimmed();
}

// A database made by init and demo (20 cards with their opening movements), set up in start.
bool demoDatabase(const EngineDatabase &db, const StartFolder &start)
{
    // Configures the start folder before init, so that init and demo run against db; demo is not
    // run if init fails.
    db.configure(start);
    return admin(start.path(), {QStringLiteral("init")}).code == 0 && admin(start.path(), {QStringLiteral("demo")}).code == 0;
}

// Expands to an if around QSKIP, so when placed first in a test body it ends the test on any
// engine but SQLite before a database is set up.
#define SQLITE_ONLY()                                                                              \
    if (testsupport::testEngine() != data::Engine::SQLite)                                        \
    QSKIP("paths and refusals: the sqlite run covers these")
} // namespace

// Each test makes its own EngineDatabase and StartFolder, so no state carries from one test to the
// next.
class TstBackup : public QObject {
    Q_OBJECT

private slots:
    // A copy taken while counters credit is one moment of the database: its ledger reconciles,
    // its counts equal the live ones of that moment, and it restores into another database.
    void backupWhileCreditingThenRestore()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        QVERIFY(demoDatabase(db, start));
        // When the destination is a folder, the command chooses the copy's file name itself, which
        // is checked against the name pattern below.
        const QString folder = start.file(QStringLiteral("copias"));
        QVERIFY(QDir().mkpath(folder));

        Workers workers;
        // Three workers credit 100001 and one credits 100003, each 150 times: 4 × 150 = 600
        // credits at most, which is the upper bound checked below.
        workers.start(db, QStringLiteral("100001"), 3, 150);
        workers.start(db, QStringLiteral("100003"), 1, 150);
        // The wait lets the credits get under way, so the backup runs while they are in progress.
        QTest::qWait(300);
        const Run run = admin(start.path(), {QStringLiteral("backup"), folder});
        // All workers must have finished before the live balance of 100001 is compared with its
        // final value.
        QVERIFY(workers.allDone());
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        const QString copy = copyPath(run.out);
        QVERIFY2(QFileInfo(copy).fileName().contains(QRegularExpression(QStringLiteral("^dorvos-\\d{8}-\\d{6}\\.(mdb|dump)$"))),
                 qPrintable(copy));
        // No partial file is left beside the finished copy.
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral(".parcial")));
        // For every table the two reported counts must agree; the indexing of "Movimentos" below
        // relies on this check having found two numbers.
        for (const char *label : {"Cartões", "Prémios", "Dorvos", "Movimentos"}) {
            const QList<qint64> row = countRow(run.out, QString::fromUtf8(label));
            QVERIFY2(row.size() == 2 && row[0] == row[1], qPrintable(run.out));
        }
        const QList<qint64> moves = countRow(run.out, QStringLiteral("Movimentos"));
        // Movements above 26 are counted as the credits the copy caught, so the count lies between
        // 0 and 600.
        const qint64 creditsInCopy = moves[0] - 26;
        QVERIFY(creditsInCopy >= 0 && creditsInCopy <= 600);
        // Three workers × 150 credits of one dorvo = 450, added to the opening 1500 of card 100001
        // once every worker has ended.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100001'")).toInt(), 1500 + 450);

        // The copy restored into a second database: verify passes and the balances are those of
        // the copy's moment (the opening balances plus the credits it holds).
        EngineDatabase other(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(other);
        StartFolder otherStart;
        other.configure(otherStart);
        // The second database is initialised before the copy is restored into it.
        QCOMPARE(admin(otherStart.path(), {QStringLiteral("init")}).code, 0);
        // --yes is passed because there is no terminal to confirm on.
        Run restore = admin(otherStart.path(), {QStringLiteral("restore"), copy, QStringLiteral("--yes")});
        QVERIFY2(restore.code == 0, qPrintable(restore.out + restore.err));
        const QList<qint64> cards = countRow(restore.out, QStringLiteral("Cartões"));
        QCOMPARE(cards, (QList<qint64>{20, 20}));
        const Run verify = admin(otherStart.path(), {QStringLiteral("verify")});
        QVERIFY2(verify.code == 0, qPrintable(verify.out));
        const qint64 sum = other.scalar(QStringLiteral("SELECT SUM(Dorvos) FROM cartões WHERE Código IN ('100001', '100003')")).toLongLong();
        // Every credit in the copy went to 100001 or 100003 and added one, so their sum is their
        // opening 1500 + 0 plus the credits counted above.
        QCOMPARE(sum, 1500 + 0 + creditsInCopy);
        // The restored ledger holds exactly the movements the backup reported.
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong(), moves[0]);
    }

    // Restore over a database that counters are crediting: each credit lands before or after it,
    // none fails, and the ledger reconciles afterwards. The database as it was is kept.
    void restoreWhileCrediting()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        QVERIFY(demoDatabase(db, start));
        const QString file = start.file(QStringLiteral("antes.") + (db.engine() == data::Engine::SQLite ? QStringLiteral("mdb") : QStringLiteral("dump")));
        QCOMPARE(admin(start.path(), {QStringLiteral("backup"), file}).code, 0);
        // Changing the balance outside the ledger makes verify fail with 1 and marks the database
        // as different from the copy.
        db.exec(QStringLiteral("UPDATE cartões SET Dorvos = 1 WHERE Código = '100004'")); // outside the ledger
        QCOMPARE(admin(start.path(), {QStringLiteral("verify")}).code, 1);

        // Refused without --yes and with no terminal to ask on: nothing changes.
        Run run = admin(start.path(), {QStringLiteral("restore"), file});
        // Exit code 1, an error that names --yes, and the changed balance still in place show that
        // the refusal touched nothing.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QLatin1String("--yes")), qPrintable(run.err));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100004'")).toInt(), 1);

        Workers workers;
        // Two workers each credit 100002 100 times, and the restore starts about 200 ms later
        // while they run.
        workers.start(db, QStringLiteral("100002"), 2, 100);
        QTest::qWait(200);
        run = admin(start.path(), {QStringLiteral("restore"), file, QStringLiteral("--yes")});
        QVERIFY(workers.allDone());
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(admin(start.path(), {QStringLiteral("verify")}).code == 0, "the restored database reconciles");
        // Card 100004 carries the copy's balance again, no longer the 1 set after the backup.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100004'")).toInt(), 12350);
        const int credited = db.scalar(QStringLiteral("SELECT count(*) FROM movimentos WHERE tipo = 'credito'")).toInt();
        // The balance equals 25 plus the number of 'credito' movements now in the database, so
        // each credit the restore kept is in both the ledger and the balance.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100002'")).toInt(), 25 + credited);

        // The database as it was before the restore, kept beside it, holds the changed balance.
        const auto m = QRegularExpression(QStringLiteral("guardada em: (.*)")).match(run.out);
        // The restore reports where the replaced database was kept, and that file must exist.
        QVERIFY2(m.hasMatch() && QFileInfo::exists(m.captured(1).trimmed()), qPrintable(run.out));
        QVERIFY(m.captured(1).contains(QLatin1String("antes-de-repor")));
    }

    // Each row gives the arguments, the expected exit code and a text that standard error must
    // contain; 2 marks bad or missing arguments and 1 marks a refused operation.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        // The parent folder "nada" does not exist.
        QTest::newRow("missing folder") << QStringList{"backup", "nada/copia.mdb"} << 1 << "nada";
        QTest::newRow("folder that does not exist, by its slash") << QStringList{"backup", "nada/"} << 1 << "não existe";
        QTest::newRow("existing file never overwritten") << QStringList{"backup", "dorvos.txt"} << 1 << "já existe";
        QTest::newRow("keep without a folder") << QStringList{"backup", "c.mdb", "--keep", "2"} << 2 << "pasta";
        QTest::newRow("keep not a number") << QStringList{"backup", ".", "--keep", "x"} << 2 << "--keep";
        QTest::newRow("backup without destination") << QStringList{"backup"} << 2 << "destino";
        QTest::newRow("restore a missing file") << QStringList{"restore", "nada.mdb", "--yes"} << 1 << "nada.mdb";
        QTest::newRow("restore a file that is not a copy") << QStringList{"restore", "dorvos.txt", "--yes"} << 1 << "não é uma cópia";
        // outra.mdb is built in refusals as an SQLite file with only a table x.
        QTest::newRow("restore an SQLite file without the tables") << QStringList{"restore", "outra.mdb", "--yes"} << 1 << "cartões e prémios";
        // danificada.mdb is boa.mdb with a 4096-byte run overwritten in the middle.
        QTest::newRow("restore a damaged copy") << QStringList{"restore", "danificada.mdb", "--yes"} << 1 << "danificad";
        QTest::newRow("restore unknown option") << QStringList{"restore", "x", "--sim"} << 2 << "--sim";
    }
    void refusals()
    {
        // Placed first, before any database is made.
        SQLITE_ONLY();
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        QVERIFY(demoDatabase(db, start));
        // A good copy, used as the source of the damaged one.
        QCOMPARE(admin(start.path(), {QStringLiteral("backup"), start.file(QStringLiteral("boa.mdb"))}).code, 0);
        {
            QFile other(start.file(QStringLiteral("outra.mdb")));
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        // Turns the empty file into an SQLite database that has a table, but not the card and
        // prize tables.
        QProcess::execute(QStringLiteral("sqlite3"), {start.file(QStringLiteral("outra.mdb")), QStringLiteral("CREATE TABLE x (a);")});
        // A copy whose pages were damaged in the middle.
        QFile good(start.file(QStringLiteral("boa.mdb")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        // Overwrites from half the file size for 4096 bytes, stopping at the end of the file; for
        // example, a 40960-byte copy loses bytes 20480 to 24575.
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 4096 && i < bytes.size(); ++i)
            bytes[i] = char(0x5A);
        start.write(QStringLiteral("danificada.mdb"), bytes);

        // The live database's bytes before the command; comparing them afterwards shows that no
        // refusal changed a byte.
        const QByteArray before = [&] { QFile f(db.location().path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const Run run = admin(start.path(), args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        QFile live(db.location().path);
        QVERIFY(live.open(QIODevice::ReadOnly));
        QCOMPARE(live.readAll(), before);
        // No refused command leaves a partial file in the start folder.
        QVERIFY(QDir(start.path()).entryList({QStringLiteral("*.parcial")}).isEmpty());
    }

    void readOnlyFolderAndKeep()
    {
        SQLITE_ONLY();
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        QVERIFY(demoDatabase(db, start));
        const QString folder = start.file(QStringLiteral("copias"));
        QVERIFY(QDir().mkpath(folder));
        // One name has the copy pattern with a .txt extension and the other has .mdb without the
        // pattern; both must survive the pruning by --keep.
        start.write(QStringLiteral("copias/dorvos-20200101-000000.txt"), "not a copy of this command");
        start.write(QStringLiteral("copias/notas.mdb"), "nor this");
        QStringList made;
        for (int i = 0; i < 4; ++i) {
            // The destination is given relative to the start folder the tool runs in, the same
            // copias folder created above.
            const Run run = admin(start.path(), {QStringLiteral("backup"), QStringLiteral("copias"), QStringLiteral("--keep"), QStringLiteral("2")});
            QVERIFY2(run.code == 0, qPrintable(run.err));
            made << copyPath(run.out);
        }
        // With --keep 2 only the last two of the four copies remain, next to the two unrelated
        // files; both lists are sorted by name to compare.
        QStringList expected{QFileInfo(made[2]).fileName(), QFileInfo(made[3]).fileName(),
                             QStringLiteral("dorvos-20200101-000000.txt"), QStringLiteral("notas.mdb")};
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);

        // Permission bits do not stop root from writing, so the refusal could not happen.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString locked = start.file(QStringLiteral("so-leitura"));
        QVERIFY(QDir().mkpath(locked));
        // Owner may read and enter the folder but not write to it.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Run run = admin(start.path(), {QStringLiteral("backup"), locked});
        // Write permission is restored before any check can fail, so the temporary folder can
        // still be removed.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(run.code, 1);
        // The error names the folder and contains "escrever".
        QVERIFY2(run.err.contains(QStringLiteral("so-leitura")) && run.err.contains(QStringLiteral("escrever")), qPrintable(run.err));
    }
};

// No GUI is needed to run processes and compare files.
QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
