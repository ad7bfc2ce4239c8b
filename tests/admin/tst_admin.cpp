// dorvos-admin run as the administrator runs it: in the folder of dorvos.txt / dorvos.ini.
#include "barcodes.h"
#include "enginedb.h"
#include "startfolder.h"

#include "data/connection.h"
#include "data/definicoes.h"
#include "platform/seqfile.h"
#include "settings/modulo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

Run admin(const QString &folder, const QStringList &args, const QByteArray &input = {},
          const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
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

// The demo cards, the shop name and a folder for what labels writes.
struct LabelsFolder {
    EngineDatabase db{EngineDatabase::Tables::None};
    StartFolder start;
    bool ready = false;
    explicit LabelsFolder(const QByteArray &ini = {})
    {
        if (!db.isReady())
            return;
        db.configure(start, "[loja]\nnome=Loja do Largo\n" + ini);
        ready = admin(start.path(), {QStringLiteral("init")}).code == 0
                && admin(start.path(), {QStringLiteral("demo")}).code == 0;
    }
};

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
        for (const char *command : {"init", "demo", "check", "set-password", "set-access-code", "labels", "setup-demo",
                                    "--version"})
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

    void version()
    {
        SQLITE_ONLY();
        StartFolder start;
        const Run run = admin(start.path(), {QStringLiteral("--version")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QString::fromLatin1("dorvos-admin " DORVOS_EXPECTED_VERSION "\n"));
        // Only alone: with anything else it is a wrong command line.
        QCOMPARE(admin(start.path(), {QStringLiteral("--version"), QStringLiteral("init")}).code, 2);
    }

    // The desktop entry's start folder in the XDG configuration folder, the database and hand-off file
    // in the XDG data folder; whatever is already there is never touched.
    void setupDemo()
    {
        SQLITE_ONLY();
        StartFolder start, home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        const QString config = home.file(QStringLiteral("config/dorvos"));
        const QString data = home.file(QStringLiteral("data/dorvos"));

        Run run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(seqfile::readFirstField(config + QStringLiteral("/dorvos.txt")),
                 QDir::toNativeSeparators(data + QStringLiteral("/dorvos.mdb")));
        const startup::Settings settings = startup::loadSettings(config);
        QCOMPARE(settings.handoffFile, QDir::toNativeSeparators(data + QStringLiteral("/INFDORVO.TMP")));
        QVERIFY(!settings.shopName.isEmpty());
        // The folder works like any start folder: check reads the demonstration from it.
        run = admin(config, {QStringLiteral("check")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("Cartões: 20")), qPrintable(run.out + run.err));
        QVERIFY(start.path() != config && !QFileInfo::exists(start.file(QStringLiteral("dorvos.txt"))));

        // A second run, or one over a dorvos.txt of the user's own, refuses and changes nothing.
        const QByteArray txt = readFile(config + QStringLiteral("/dorvos.txt"));
        const QByteArray db = readFile(data + QStringLiteral("/dorvos.mdb"));
        run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(config + QStringLiteral("/dorvos.txt"))), qPrintable(run.err));
        QCOMPARE(readFile(config + QStringLiteral("/dorvos.txt")), txt);
        QCOMPARE(readFile(data + QStringLiteral("/dorvos.mdb")), db);

        QVERIFY(QFile::remove(config + QStringLiteral("/dorvos.txt")) && QFile::remove(config + QStringLiteral("/dorvos.ini")));
        run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(data + QStringLiteral("/dorvos.mdb"))), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(config + QStringLiteral("/dorvos.txt")));
    }

    void initDemoCheck()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);

        // Before init, nothing to check or fill: each says which command makes the tables.
        for (const QString &command : {QStringLiteral("check"), QStringLiteral("demo")}) {
            const Run before = admin(start.path(), {command});
            QCOMPARE(before.code, 1);
            QVERIFY2(before.err.contains(QLatin1String("dorvos-admin init")), qPrintable(before.err));
            QVERIFY2(!before.err.contains(QLatin1String("does not exist")), qPrintable(before.err));
        }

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

    // A secret set from one start folder holds for every workstation on the same database; the
    // dorvos.ini files are not touched.
    void secretsSharedByEveryWorkstation_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("which");
        QTest::newRow("password") << "set-password" << int(data::Segredo::PalavraChave);
        QTest::newRow("access code") << "set-access-code" << int(data::Segredo::CodigoCriacao);
    }
    void secretsSharedByEveryWorkstation()
    {
        QFETCH(QString, command);
        QFETCH(int, which);
        const auto secret = data::Segredo(which);
        const auto other = secret == data::Segredo::PalavraChave ? data::Segredo::CodigoCriacao : data::Segredo::PalavraChave;
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder first, second;
        db.configure(first, "[loja]\nnome=Loja da Esquina\n");
        db.configure(second);
        const QByteArray iniBefore = readFile(first.file(QStringLiteral("dorvos.ini")));
        const QString value = QStringLiteral("Nova chave ç 7");

        Run run = admin(first.path(), {command}, value.toUtf8() + "\n");
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(readFile(first.file(QStringLiteral("dorvos.ini"))), iniBefore);
        for (const QString &shown : {run.out, run.err})
            QVERIFY2(!shown.contains(value), qPrintable(shown));

        const startup::Settings secondSettings = startup::loadSettings(second.path());
        const data::HashSegredo h = data::hashDoSegredo(db.location(), secret, secondSettings);
        QCOMPARE(h.origem, data::HashSegredo::Origem::Base);
        QVERIFY(startup::verifySecret(value, h.hash));
        QVERIFY(!startup::verifySecret(value + QLatin1Char(' '), h.hash));
        QVERIFY(!startup::verifySecret(secret == data::Segredo::PalavraChave ? "742059" : "503817", h.hash));
        QCOMPARE(data::hashDoSegredo(db.location(), other, secondSettings).origem, data::HashSegredo::Origem::Fabrica);
        // Nothing but the hash is stored: no length, no text.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM definições")).toInt(), 1);
        QVERIFY(!db.scalar(QStringLiteral("SELECT valor FROM definições")).toString().contains(QLatin1String("14")));
        run = admin(second.path(), {QStringLiteral("check")});
        QVERIFY2(run.out.contains(QLatin1String("definido na base de dados")), qPrintable(run.out));

        // Too short: refused, the stored one kept.
        run = admin(second.path(), {command}, "12345\n");
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QLatin1String("pelo menos 6")), qPrintable(run.err));
        QCOMPARE(data::hashDoSegredo(db.location(), secret, secondSettings).hash, h.hash);
    }

    // upgrade takes over an older version's hashes from dorvos.ini once; then they are ignored.
    void upgradeTakesOverIniSecrets()
    {
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder old, other;
        const QString oldHash = startup::hashSecret(QStringLiteral("Antiga-99"));
        db.configure(old, "[Acesso]\nPalavra_Chave=" + oldHash.toLatin1() + "\n");
        db.configure(other, "[acesso]\npalavra_chave=" + startup::hashSecret(QStringLiteral("Outra-88")).toLatin1() + "\n");
        Run run = admin(old.path(), {QStringLiteral("check")});
        QVERIFY2(run.out.contains(QLatin1String("ainda em dorvos.ini")), qPrintable(run.out));

        run = admin(old.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QLatin1String("[acesso] palavra_chave: levado para a base de dados")), qPrintable(run.out));
        const data::HashSegredo h = data::hashDoSegredo(db.location(), data::Segredo::PalavraChave, startup::Settings{});
        QCOMPARE(h.origem, data::HashSegredo::Origem::Base);
        QCOMPARE(h.hash, oldHash);

        // Another workstation's older hash is now ignored, and each command that meets it says so.
        run = admin(other.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.out.contains(QStringLiteral("ignorado, a base de dados já tem o seu")), qPrintable(run.out));
        run = admin(other.path(), {QStringLiteral("check")});
        QVERIFY2(run.out.contains(QLatin1String("[acesso] palavra_chave: ignorada")), qPrintable(run.out));
        QCOMPARE(data::hashDoSegredo(db.location(), data::Segredo::PalavraChave, startup::loadSettings(other.path())).hash,
                 oldHash);
    }

    void setSecretRefusesNothing()
    {
        SQLITE_ONLY();
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);
        for (const QByteArray &input : {QByteArray(), QByteArray("\n"), QByteArray("\r\n"), QByteArray("12345\n")}) {
            const Run run = admin(start.path(), {QStringLiteral("set-password")}, input);
            QCOMPARE(run.code, 1);
            QVERIFY(!run.err.isEmpty());
            QVERIFY(!QFileInfo::exists(start.file(QStringLiteral("dorvos.ini"))));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM definições")).toInt(), 0);
        }
    }

    void labels()
    {
        SQLITE_ONLY();
        LabelsFolder f;
        QVERIFY(f.ready);
        // Compared as text, as the card listing does: 10001 to 10002 holds 100010 to 100019.
        const QString pdf = f.start.file(QStringLiteral("etiquetas.pdf"));
        const Run run = admin(f.start.path(), {"labels", "10001", "10002", "--pdf", "etiquetas.pdf"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("10 etiquetas, 1 página: %1\n").arg(pdf));
        QStringList read = testsupport::decodeBarcodes(pdf, 1);
        read.sort();
        QStringList expected;
        for (int n = 100010; n <= 100019; ++n)
            expected << QString("CODE-128:%1").arg(n);
        QCOMPARE(read, expected);
        QCOMPARE(testsupport::pdfText(pdf).count("Loja do Largo"), 10);

        // The same again replaces the file it was told to write.
        QVERIFY(admin(f.start.path(), {"labels", "100001", "100001", "--pdf", "etiquetas.pdf"}).code == 0);
        QCOMPARE(testsupport::decodeBarcodes(pdf, 1), QStringList{"CODE-128:100001"});
    }

    // Without --pdf the labels go where printed listings go: here the folder of [impressao] destino.
    void labelsWhereListingsGo()
    {
        SQLITE_ONLY();
        QTemporaryDir destino;
        LabelsFolder f("[impressao]\ndestino=" + destino.path().toUtf8() + "\n[etiquetas]\npagina=62x29\n");
        QVERIFY(f.ready);
        const Run run = admin(f.start.path(), {"labels", "100019", "100020"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QStringList pdfs = QDir(destino.path()).entryList({"Etiquetas *.pdf"}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        const QString pdf = QDir(destino.path()).filePath(pdfs.first());
        QCOMPARE(run.out, QString("2 etiquetas, 2 páginas: %1\n").arg(pdf));
        QCOMPARE(testsupport::decodeBarcodes(pdf, 2), QStringList{"CODE-128:100020"});
    }

    void labelsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        QTest::newRow("no range") << QStringList{"labels"} << QByteArray()
                                  << "indique o primeiro e o último código (tem 0). Uso: dorvos-admin labels DE ATE [--pdf FICHEIRO]";
        QTest::newRow("one code") << QStringList{"labels", "1", "--pdf", "x.pdf"} << QByteArray() << "(tem 1)";
        QTest::newRow("three codes") << QStringList{"labels", "1", "2", "3"} << QByteArray() << "(tem 3)";
        QTest::newRow("--pdf without a file") << QStringList{"labels", "1", "2", "--pdf"} << QByteArray()
                                              << "--pdf pede o nome de um ficheiro";
        QTest::newRow("--pdf twice") << QStringList{"labels", "1", "2", "--pdf", "x.pdf", "--pdf", "y.pdf"} << QByteArray()
                                     << "uma só vez";
        QTest::newRow("unknown option") << QStringList{"labels", "1", "2", "--png", "x.png"} << QByteArray()
                                        << "opção desconhecida: --png";
        QTest::newRow("range backwards as text") << QStringList{"labels", "9", "10", "--pdf", "x.pdf"} << QByteArray()
                                                 << "o primeiro código (9) vem depois do último (10)";
        QTest::newRow("no card in range") << QStringList{"labels", "2", "3", "--pdf", "x.pdf"} << QByteArray()
                                          << "não há cartões com código entre 2 e 3";
        QTest::newRow("settings that cannot be used") << QStringList{"labels", "1", "2", "--pdf", "x.pdf"}
                                                      << QByteArray("[etiquetas]\ncolunas=9\n") << "não cabem na página";
        QTest::newRow("folder missing") << QStringList{"labels", "1", "2", "--pdf", "nada/x.pdf"} << QByteArray()
                                        << "Não foi possível escrever";
    }
    void labelsRefused()
    {
        SQLITE_ONLY();
        QFETCH(QStringList, args);
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        LabelsFolder f(ini);
        QVERIFY(f.ready);
        const Run run = admin(f.start.path(), args);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith("dorvos-admin: ") && run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFileInfo::exists(f.start.file("x.pdf")));
    }
};

QTEST_GUILESS_MAIN(TstAdmin)
#include "tst_admin.moc"
