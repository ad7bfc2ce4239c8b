// dorvos-admin run as the administrator runs it: in the folder of dorvos.txt / dorvos.ini.
#include "enginedb.h"
#include "startfolder.h"

#include "data/connection.h"
#include "platform/seqfile.h"
#include "settings/modulo.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

using testsupport::EngineDatabase;
using testsupport::StartFolder;

namespace {
struct Run {
    int code = -1;
    QString out, err;
};

Run admin(const QString &folder, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(DORVOS_ADMIN), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#define SQLITE_ONLY()                                                                              \
    if (testsupport::testEngine() != data::Engine::SQLite)                                        \
    QSKIP("SQLite files and dorvos.ini: the sqlite run covers these")
} // namespace

class TstAdmin : public QObject {
    Q_OBJECT

private slots:
    void helpAndUsage()
    {
        SQLITE_ONLY();
        StartFolder start;
        const Run help = admin(start.path(), {QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        for (const char *command : {"init", "demo", "check", "set-password", "set-access-code"})
            QVERIFY2(help.out.contains(QLatin1String(command)), command);
        QCOMPARE(admin(start.path(), {}).code, 2);
        const Run unknown = admin(start.path(), {QStringLiteral("apagar")});
        QCOMPARE(unknown.code, 2);
        QVERIFY2(unknown.err.contains(QLatin1String("apagar")), qPrintable(unknown.err));
        // Without dorvos.txt there is no database to work on.
        const Run init = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(init.code, 1);
        QVERIFY2(init.err.contains(QLatin1String("dorvos.txt")), qPrintable(init.err));
    }

    void initDemoCheck()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);

        Run run = admin(start.path(), {QStringLiteral("init")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(db.location().describe()), qPrintable(run.out));
        QVERIFY(db.cards().isEmpty() && db.prizes().isEmpty());

        // A second init never touches existing tables: SQLite refuses, PostgreSQL has nothing to add.
        run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, db.engine() == data::Engine::SQLite ? 1 : 0);

        run = admin(start.path(), {QStringLiteral("demo")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const auto cards = db.cards();
        const auto prizes = db.prizes();
        QCOMPARE(cards.size(), 20);
        QCOMPARE(prizes.size(), 8);
        QStringList codes;
        int unnamed = 0, accented = 0;
        QSet<int> balances;
        for (const auto &c : cards) {
            codes << c.codigo.toString();
            unnamed += c.nome.isNull() || c.nome.toString().trimmed().isEmpty();
            accented += c.nome.toString().contains(QRegularExpression(QStringLiteral("[ãçéêíóôúáõ]")));
            balances << c.dorvos.toInt();
        }
        QCOMPARE(unnamed, 1);
        QVERIFY(accented >= 10);
        QVERIFY(balances.size() >= 15);
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 20);
        QSet<int> costs;
        for (const auto &p : prizes)
            costs << p.dorvos.toInt();
        QVERIFY(costs.contains(0) && costs.contains(40000));

        // Demo data never goes into a database that has data.
        run = admin(start.path(), {QStringLiteral("demo")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QLatin1String("20")), qPrintable(run.err));
        QCOMPARE(db.cards().size(), 20);

        run = admin(start.path(), {QStringLiteral("check")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Cartões: 20")) && run.out.contains(QStringLiteral("Prémios: 8")),
                 qPrintable(run.out));
        QVERIFY2(!run.out.contains(QLatin1String("password=")), qPrintable(run.out));
    }

    void initOnSqliteFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file becomes the database") << "empty" << 0 << "criada";
        QTest::newRow("SQLite without tables is used") << "bare sqlite" << 0 << "criada";
        QTest::newRow("legacy file refused") << "legacy" << 1 << "3343";
        QTest::newRow("file with data refused") << "other data" << 1 << "3010";
        QTest::newRow("missing folder refused") << "missing folder" << 1 << "3044";
    }
    void initOnSqliteFiles()
    {
        SQLITE_ONLY();
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        StartFolder start;
        const QString folder = kind == QLatin1String("missing folder") ? start.file(QStringLiteral("nada")) : start.path();
        start.write(QStringLiteral("dorvos.txt"), "\"" + seqfile::encodeCp1252(folder + QStringLiteral("/dorvos.dat")) + "\"\r\n");
        const QString path = folder + QStringLiteral("/dorvos.mdb");
        if (kind == QLatin1String("empty")) {
            start.write(QStringLiteral("dorvos.mdb"), QByteArray());
        } else if (kind == QLatin1String("legacy")) {
            QByteArray jet(4096, '\0');
            jet.replace(4, 15, "Standard Jet DB");
            start.write(QStringLiteral("dorvos.mdb"), jet);
        } else if (kind != QLatin1String("missing folder")) {
            data::Connection c(data::sqliteLocation(path), data::Connection::Mode::MayCreate);
            if (kind == QLatin1String("other data")) {
                c.exec(QStringLiteral("CREATE TABLE vendas (n INTEGER)"));
                c.exec(QStringLiteral("INSERT INTO vendas VALUES (1)"));
            }
        }
        const QByteArray before = readFile(path);

        const Run run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, exitCode);
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        if (exitCode == 0) {
            QCOMPARE(data::Connection(data::sqliteLocation(path)).query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toInt(), 0);
        } else {
            QVERIFY2(run.err.contains(QDir::toNativeSeparators(path)), qPrintable(run.err));
            QCOMPARE(readFile(path), before);
            QCOMPARE(QFileInfo::exists(path), kind != QLatin1String("missing folder"));
        }
    }

    // check names every dorvos.ini line not used; a file that cannot be read stops every command.
    void checkNamesSettings()
    {
        SQLITE_ONLY();
        StartFolder start;
        start.writeDorvosTxt();
        QCOMPARE(admin(start.path(), {QStringLiteral("init")}).code, 0);
        start.writeIni("[loja]\nnome=Talho Silva, Lda.\nnomes=X\n[lojas]\nnome=Y\n");
        Run run = admin(start.path(), {QStringLiteral("check")});
        QCOMPARE(run.code, 1);
        const QString ini = QDir::toNativeSeparators(start.file(QStringLiteral("dorvos.ini")));
        for (const QString &named : {ini + QStringLiteral(", linha 3, [loja] nomes: chave desconhecida"),
                                     ini + QStringLiteral(", linha 5, [lojas] nome: secção desconhecida")})
            QVERIFY2(run.out.contains(named), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("Cartões: 0")), qPrintable(run.out));
        // Other commands warn on the error stream and go on.
        run = admin(start.path(), {QStringLiteral("demo")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.contains(QStringLiteral("linha 3, [loja] nomes")), qPrintable(run.err));

        QByteArray utf16("\xFF\xFE[\0l\0", 6);
        utf16.append('o');
        start.writeIni(utf16);
        run = admin(start.path(), {QStringLiteral("check")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(ini) && run.err.contains(QStringLiteral("UTF-16")), qPrintable(run.err));
    }

    // A folder without dorvos.txt: refused without a terminal, made with --create, offered on a terminal.
    void initCreatesStartFiles()
    {
        SQLITE_ONLY();
        StartFolder start;
        Run run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QLatin1String("dorvos-admin init --create")), qPrintable(run.err));
        QVERIFY(QDir(start.path()).isEmpty());

        run = admin(start.path(), {QStringLiteral("init"), QStringLiteral("--create")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString database = start.file(QStringLiteral("dorvos.mdb"));
        QCOMPARE(seqfile::readFirstField(start.file(QStringLiteral("dorvos.txt"))), QDir::toNativeSeparators(database));
        QCOMPARE(data::Connection(data::sqliteLocation(database)).query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toInt(), 0);
        const QString ini = start.file(QStringLiteral("dorvos.ini"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(ini).permissions() & others, QFileDevice::Permissions());
        QVERIFY(QFileInfo(ini).permissions() & QFileDevice::ReadOwner);
        QCOMPARE(admin(start.path(), {QStringLiteral("check")}).code, 0);

        // Every key is in the commented file: taking the ';' off each example gives every value.
        QByteArray text = readFile(ini);
        QVERIFY(!text.contains("\n[acesso]"));
        text.replace("\n; url=", "\nurl=").replace("\n; nome=", "\nnome=").replace("\n; ficheiro=", "\nficheiro=")
            .replace("\n; destino=", "\ndestino=");
        start.writeIni(text);
        const startup::Settings s = startup::loadSettings(start.path());
        QVERIFY(s.notices.isEmpty());
        QVERIFY(!s.baseUrl.isEmpty() && !s.shopName.isEmpty() && !s.printDestination.isEmpty());
        QCOMPARE(s.handoffFile, startup::defaultHandoffFile());

        // What exists is kept: --create again only adds what is missing.
        QFile::remove(ini);
        start.writeIni("[loja]\nnome=Minha\n");
        run = admin(start.path(), {QStringLiteral("init"), QStringLiteral("--create")});
        QCOMPARE(run.code, 1); // the tables are there already
        QCOMPARE(readFile(ini), QByteArray("[loja]\nnome=Minha\n"));
    }

    void initOffersOnATerminal_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("created");
        QTest::newRow("yes") << QByteArray("s\n") << true;
        QTest::newRow("no") << QByteArray("n\n") << false;
        QTest::newRow("just Enter") << QByteArray("\n") << false;
    }
    void initOffersOnATerminal()
    {
        SQLITE_ONLY();
        QFETCH(QByteArray, answer);
        QFETCH(bool, created);
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) gives the program a terminal; it is not installed");
        StartFolder start;
        QProcess p;
        p.setWorkingDirectory(start.path());
        p.start(script, {QStringLiteral("-qec"), QStringLiteral(DORVOS_ADMIN " init"), QStringLiteral("/dev/null")});
        QVERIFY(p.waitForStarted());
        QByteArray shown;
        QElapsedTimer waited;
        waited.start();
        while (!shown.contains("[s/N]") && waited.elapsed() < 20000) {
            p.waitForReadyRead(200);
            shown += p.readAllStandardOutput();
        }
        QVERIFY2(shown.contains("[s/N]"), shown.constData());
        p.write(answer);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), created ? 0 : 1);
        QCOMPARE(QFileInfo::exists(start.file(QStringLiteral("dorvos.txt"))), created);
        QCOMPARE(QFileInfo::exists(start.file(QStringLiteral("dorvos.mdb"))), created);
        QCOMPARE(QFileInfo::exists(start.file(QStringLiteral("dorvos.ini"))), created);
    }

    void windowsPathRefused()
    {
        SQLITE_ONLY();
#ifdef Q_OS_WIN
        QSKIP("a Windows path is this system's own");
#endif
        StartFolder start;
        start.write(QStringLiteral("dorvos.txt"), "\"C:\\LOJA\\dorvos.dat\"\r\n");
        const Run run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("C:\\LOJA\\dorvos.dat")) && run.err.contains(QStringLiteral("Windows")),
                 qPrintable(run.err));
        QCOMPARE(QDir(start.path()).entryList(QDir::Files), QStringList{QStringLiteral("dorvos.txt")});
    }

    void setSecret_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("otherKey");
        QTest::newRow("password") << "set-password" << "acesso/palavra_chave" << "acesso/codigo_criacao";
        QTest::newRow("access code") << "set-access-code" << "acesso/codigo_criacao" << "acesso/palavra_chave";
    }
    void setSecret()
    {
        SQLITE_ONLY();
        QFETCH(QString, command);
        QFETCH(QString, key);
        QFETCH(QString, otherKey);
        StartFolder start;
        start.writeIni("[loja]\nnome=Loja da Esquina\n");
        const QString secret = QStringLiteral("Nova chave ç 7");

        const Run run = admin(start.path(), {command}, secret.toUtf8() + "\n");
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QSettings ini(start.file(QStringLiteral("dorvos.ini")), QSettings::IniFormat);
        const QString hash = ini.value(key).toString();
        QVERIFY2(hash.startsWith(QLatin1String("$argon2")), qPrintable(hash));
        QVERIFY(startup::verifySecret(secret, hash));
        QVERIFY(!startup::verifySecret(secret + QLatin1Char(' '), hash));
        QVERIFY(!ini.contains(otherKey));
        QCOMPARE(ini.value(QStringLiteral("loja/nome")).toString(), QStringLiteral("Loja da Esquina"));
        // The program reads it back as its setting.
        const startup::Settings settings = startup::loadSettings(start.path());
        QCOMPARE(key.endsWith(QLatin1String("palavra_chave")) ? settings.passwordHash : settings.accessCodeHash, hash);
        for (const QString &shown : {run.out, run.err}) {
            QVERIFY2(!shown.contains(secret) && !shown.contains(hash.mid(30)), qPrintable(shown));
        }
    }

    void setSecretRefusesNothing()
    {
        SQLITE_ONLY();
        StartFolder start;
        for (const QByteArray &input : {QByteArray(), QByteArray("\n"), QByteArray("\r\n")}) {
            const Run run = admin(start.path(), {QStringLiteral("set-password")}, input);
            QCOMPARE(run.code, 1);
            QVERIFY(!run.err.isEmpty());
            QVERIFY(!QFileInfo::exists(start.file(QStringLiteral("dorvos.ini"))));
        }
    }
};

QTEST_GUILESS_MAIN(TstAdmin)
#include "tst_admin.moc"
