// dorvos-admin run as the administrator runs it: in the folder of dorvos.txt / dorvos.ini.
#include "barcodes.h"
#include "adminrun.h"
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
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using testsupport::EngineDatabase;
using testsupport::StartFolder;

namespace {
using Run = testsupport::AdminRun;

// Runs the dorvos-admin binary named by DORVOS_ADMIN in folder, with args, input on its standard
// input and env, which defaults to this process's environment; the result's code, out and err are
// the exit status and the two streams.
Run admin(const QString &folder, const QStringList &args, const QByteArray &input = {},
          const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return testsupport::runAdmin(QStringLiteral(DORVOS_ADMIN), folder, args, input, env);
}

// Prints one zip entry to standard output with the unzip tool and returns it. If unzip is missing
// or the entry is absent, the result may be empty, and the cell checks then fail instead of
// crashing.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Runs pdftotext with -layout, which keeps a table's columns on one line, so the report regexes
// can match a row across \s+. The "-" argument sends the text to standard output.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value and style of a cell of a worksheet's XML, and whether it is a number (no type).
struct Cell {
    // False when no cell with the reference matched; the other fields then keep their defaults.
    bool found = false;
    // True when the c element has no t= attribute, which is how a worksheet marks a numeric cell;
    // shared strings carry t="s" and an index in v.
    bool number = false;
    QString value;
    // -1 only in a Cell that was not found; cellOf gives 0 for a found cell without an s
    // attribute.
    int style = -1;
};
// Finds the c element whose r attribute is ref and whose v follows directly or after one f
// formula; inline strings and empty cells do not match. For example, <c r="A6"
// s="3"><v>46023</v></c> gives found, number, value "46023" and style 3; 46023 is
// serial(2026-01-01). ref is placed in the pattern unescaped, which is fine for references like
// A6.
Cell cellOf(const QByteArray &sheet, const QString &ref)
{
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>").arg(ref));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(sheet));
    if (!m.hasMatch())
        return {};
    const QString attrs = m.captured(1);
    const QRegularExpressionMatch style = QRegularExpression(QStringLiteral("s=\"(\\d+)\"")).match(attrs);
    // Field order matters in this brace initialiser: found, number, value, style.
    return {true, !attrs.contains(QLatin1String(" t=")), m.captured(2), style.hasMatch() ? style.captured(1).toInt() : 0};
}

// Excel's serial number of a day.
QString serial(QDate d) { return QString::number(QDate(1899, 12, 30).daysTo(d)); }

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo cards, the shop name and a folder for what labels writes.
struct LabelsFolder {
    // A database without tables, so the constructor can run init itself.
    EngineDatabase db{EngineDatabase::Tables::None};
    StartFolder start;
    // Tests check this before relying on the folder; it stays false if the database is not ready
    // or either command fails.
    bool ready = false;
    explicit LabelsFolder(const QByteArray &ini = {})
    {
        if (!db.isReady())
            return;
        // Writes the start folder for the database, with a dorvos.ini that has the shop name
        // followed by any extra text the test passes.
        db.configure(start, "[loja]\nnome=Loja do Largo\n" + ini);
        // The && skips demo when init fails.
        ready = admin(start.path(), {QStringLiteral("init")}).code == 0
                && admin(start.path(), {QStringLiteral("demo")}).code == 0;
    }
};

// An if without braces, so it must be used as a statement of its own, followed by a semicolon.
#define SQLITE_ONLY()                                                                              \
    if (testsupport::testEngine() != data::Engine::SQLite)                                        \
    QSKIP("SQLite files and dorvos.ini: the sqlite run covers these")
} // namespace

// Each test runs dorvos-admin as a child process in temporary start folders and checks its exit
// status, its two output streams and the files it leaves. The tests expect 0 for success, 1 for a
// refused or failed command and 2 for a wrong command line. Tests that use SQLITE_ONLY skip on
// other engines; the rest run on whichever engine testEngine() selects.
class TstAdmin : public QObject {
    Q_OBJECT

private slots:
    void helpAndUsage()
    {
        SQLITE_ONLY();
        StartFolder start;
        const Run help = admin(start.path(), {QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        // Each command and --version must appear somewhere in the help text.
        for (const char *command : {"init", "demo", "check", "upgrade", "verify", "history", "report", "backup", "restore",
                                    "import", "set-password", "set-access-code", "labels", "setup-demo", "--version"})
            QVERIFY2(help.out.contains(QLatin1String(command)), command);
        // No arguments at all is a wrong command line, as is an unknown command, whose name must
        // appear in the error.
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
        // The expected text joins the literal and DORVOS_EXPECTED_VERSION at compile time, so the
        // whole output, newline included, must match exactly.
        QCOMPARE(run.out, QString::fromLatin1("dorvos-admin " DORVOS_EXPECTED_VERSION "\n"));
        // Only alone: with anything else it is a wrong command line.
        QCOMPARE(admin(start.path(), {QStringLiteral("--version"), QStringLiteral("init")}).code, 2);
    }

    // The desktop entry's start folder in the XDG configuration folder, the database and hand-off file
    // in the XDG data folder; whatever is already there is never touched.
    void setupDemo()
    {
        // Sets up in fresh XDG folders, checks the start folder it made, then checks that a second
        // run, and a run after dorvos.txt is gone, both refuse and leave the files byte for byte
        // as they were.
        SQLITE_ONLY();
        // start is the folder the command runs in; home holds the XDG configuration and data
        // folders, so the user's own folders are never used.
        StartFolder start, home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        const QString config = home.file(QStringLiteral("config/dorvos"));
        const QString data = home.file(QStringLiteral("data/dorvos"));

        Run run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The first field of dorvos.txt is the native path of dorvos.mdb in the data folder.
        QCOMPARE(seqfile::readFirstField(config + QStringLiteral("/dorvos.txt")),
                 QDir::toNativeSeparators(data + QStringLiteral("/dorvos.mdb")));
        const startup::Settings settings = startup::loadSettings(config);
        QCOMPARE(settings.handoffFile, QDir::toNativeSeparators(data + QStringLiteral("/INFDORVO.TMP")));
        QVERIFY(!settings.shopName.isEmpty());
        // The folder works like any start folder: check reads the demonstration from it.
        run = admin(config, {QStringLiteral("check")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("Cartões: 20")), qPrintable(run.out + run.err));
        // Nothing was written to the folder the command was run from.
        QVERIFY(start.path() != config && !QFileInfo::exists(start.file(QStringLiteral("dorvos.txt"))));

        // A second run, or one over a dorvos.txt of the user's own, refuses and changes nothing.
        const QByteArray txt = readFile(config + QStringLiteral("/dorvos.txt"));
        const QByteArray db = readFile(data + QStringLiteral("/dorvos.mdb"));
        run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(config + QStringLiteral("/dorvos.txt"))), qPrintable(run.err));
        QCOMPARE(readFile(config + QStringLiteral("/dorvos.txt")), txt);
        QCOMPARE(readFile(data + QStringLiteral("/dorvos.mdb")), db);

        // With dorvos.txt and dorvos.ini gone, the database left in the data folder still makes
        // the run refuse, name it, and write no dorvos.txt.
        QVERIFY(QFile::remove(config + QStringLiteral("/dorvos.txt")) && QFile::remove(config + QStringLiteral("/dorvos.ini")));
        run = admin(start.path(), {QStringLiteral("setup-demo")}, {}, env);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(data + QStringLiteral("/dorvos.mdb"))), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(config + QStringLiteral("/dorvos.txt")));
    }

    // Runs on any engine: commands before init, init twice, demo twice, and the summary from
    // check.
    void initDemoCheck()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        // Writes the start files that point at this database.
        db.configure(start);

        // Before init, nothing to check or fill: each says which command makes the tables.
        for (const QString &command : {QStringLiteral("check"), QStringLiteral("demo")}) {
            const Run before = admin(start.path(), {command});
            QCOMPARE(before.code, 1);
            // Each must name the init command and not pass on a raw "does not exist" error.
            QVERIFY2(before.err.contains(QLatin1String("dorvos-admin init")), qPrintable(before.err));
            QVERIFY2(!before.err.contains(QLatin1String("does not exist")), qPrintable(before.err));
        }

        Run run = admin(start.path(), {QStringLiteral("init")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // init reports which database it made the tables in.
        QVERIFY2(run.out.contains(db.location().describe()), qPrintable(run.out));
        QVERIFY(db.cards().isEmpty() && db.prizes().isEmpty());

        // A second init never touches existing tables: SQLite refuses, PostgreSQL has nothing to add.
        run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, db.engine() == data::Engine::SQLite ? 1 : 0);

        run = admin(start.path(), {QStringLiteral("demo")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const auto cards = db.cards();
        const auto prizes = db.prizes();
        // The demo data has fixed counts: 20 cards and 8 prizes.
        QCOMPARE(cards.size(), 20);
        QCOMPARE(prizes.size(), 8);
        QStringList codes;
        int unnamed = 0, accented = 0;
        QSet<int> balances;
        for (const auto &c : cards) {
            codes << c.codigo.toString();
            // Adding a bool adds 0 or 1; a null name and a blank one both count as unnamed.
            unnamed += c.nome.isNull() || c.nome.toString().trimmed().isEmpty();
            accented += c.nome.toString().contains(QRegularExpression(QStringLiteral("[ãçéêíóôúáõ]")));
            balances << c.dorvos.toInt();
        }
        QCOMPARE(unnamed, 1);
        QVERIFY(accented >= 10);
        // At least 15 different balances, and all 20 codes distinct.
        QVERIFY(balances.size() >= 15);
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 20);
        QSet<int> costs;
        for (const auto &p : prizes)
            costs << p.dorvos.toInt();
        // The prize costs include both 0 and 40000.
        QVERIFY(costs.contains(0) && costs.contains(40000));

        // Demo data never goes into a database that has data.
        run = admin(start.path(), {QStringLiteral("demo")});
        QCOMPARE(run.code, 1);
        // The refusal mentions the 20 cards already there, and no card is added.
        QVERIFY2(run.err.contains(QLatin1String("20")), qPrintable(run.err));
        QCOMPARE(db.cards().size(), 20);

        run = admin(start.path(), {QStringLiteral("check")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Cartões: 20")) && run.out.contains(QStringLiteral("Prémios: 8")),
                 qPrintable(run.out));
        // The check summary never shows a connection password.
        QVERIFY2(!run.out.contains(QLatin1String("password=")), qPrintable(run.out));
    }

    // upgrade, verify and history on a demonstration database, then on one of an older program.
    void ledgerCommands()
    {
        EngineDatabase db(EngineDatabase::Tables::None);
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);
        QCOMPARE(admin(start.path(), {QStringLiteral("init")}).code, 0);
        QCOMPARE(admin(start.path(), {QStringLiteral("demo")}).code, 0);

        // The counts and the dorvos total are fixed by what demo writes.
        Run run = admin(start.path(), {QStringLiteral("verify")});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("20 cartões, 8 prémios, 26 movimentos, 1459938 dorvos")), qPrintable(run.out));

        run = admin(start.path(), {QStringLiteral("history"), QStringLiteral("100001")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Card 100001's history starts with its opening balance and has a +1500 movement.
        QVERIFY2(run.out.contains(QStringLiteral("Saldo de abertura")) && run.out.contains(QStringLiteral("+1500")),
                 qPrintable(run.out));
        // The UTC date of today; the test expects the one movement demo gave card 100001 to fall
        // on it. The --from and --to values are accepted in ISO form here and in dd-MM-yyyy form
        // at the next call.
        const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        run = admin(start.path(), {QStringLiteral("history"), QStringLiteral("100001"), QStringLiteral("--from"), today,
                                   QStringLiteral("--to"), today, QStringLiteral("--xlsx"), QStringLiteral("h.xlsx")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("1 movimentos")), qPrintable(run.out));
        QVERIFY(readFile(start.path() + QStringLiteral("/h.xlsx")).startsWith("PK"));
        run = admin(start.path(), {QStringLiteral("history"), QStringLiteral("100001"), QStringLiteral("--from"),
                                   QDateTime::currentDateTimeUtc().date().addDays(1).toString(QStringLiteral("dd-MM-yyyy"))});
        // A period starting tomorrow is accepted and simply has no movements.
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("0 movimentos")), qPrintable(run.out));

        // Each wrong command line with the exit status and a text its error must contain: an
        // unknown card, an impossible day, a start after the end, a missing code, --to without a
        // value, and an extra argument to verify.
        const struct {
            QStringList args;
            int code;
            const char *says;
        } wrong[] = {
            {{QStringLiteral("history"), QStringLiteral("999")}, 1, "999"},
            {{QStringLiteral("history"), QStringLiteral("100001"), QStringLiteral("--from"), QStringLiteral("31-02-2026")}, 1, "31-02-2026"},
            {{QStringLiteral("history"), QStringLiteral("100001"), QStringLiteral("--from"), QStringLiteral("2026-05-02"),
              QStringLiteral("--to"), QStringLiteral("2026-05-01")}, 1, "posterior"},
            {{QStringLiteral("history")}, 2, "código"},
            {{QStringLiteral("history"), QStringLiteral("100001"), QStringLiteral("--to")}, 2, "--to"},
            {{QStringLiteral("verify"), QStringLiteral("x")}, 2, "Uso"},
        };
        for (const auto &w : wrong) {
            run = admin(start.path(), w.args);
            QVERIFY2(run.code == w.code, qPrintable(w.args.join(QLatin1Char(' ')) + QStringLiteral(": ") + run.err));
            QVERIFY2(run.err.contains(QString::fromUtf8(w.says)), qPrintable(run.err));
        }

        // A balance changed with a SQL tool is reported, with the exit status 1.
        db.exec(QStringLiteral("UPDATE cartões SET Dorvos = 9999 WHERE Código = '100002'"));
        run = admin(start.path(), {QStringLiteral("verify")});
        QCOMPARE(run.code, 1);
        // The report names the card, its stored balance and the sum of its movements, 25.
        QVERIFY2(run.out.contains(QStringLiteral("Cartão 100002")) && run.out.contains(QStringLiteral("saldo 9999"))
                     && run.out.contains(QStringLiteral("soma dos movimentos 25")),
                 qPrintable(run.out));
        // Restores the true balance, so the later verify calls pass.
        db.exec(QStringLiteral("UPDATE cartões SET Dorvos = 25 WHERE Código = '100002'"));

        run = admin(start.path(), {QStringLiteral("upgrade")});
        // On a current database, upgrade reports that nothing was changed.
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("nada foi alterado")), qPrintable(run.out + run.err));
        // A current database without a report index: upgrade makes it and says so.
        db.exec(QStringLiteral("DROP INDEX movimentos_resgates"));
        run = admin(start.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("os índices do relatório foram actualizados")),
                 qPrintable(run.out + run.err));
        // Once the index exists again, a further upgrade changes nothing.
        run = admin(start.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("nada foi alterado")), qPrintable(run.out + run.err));

        // The tables of an older program: upgraded once, with the opening balances.
        db.exec(QStringLiteral("DROP TABLE movimentos"));
        db.exec(QStringLiteral("DROP TABLE definições"));
        run = admin(start.path(), {QStringLiteral("demo")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("dorvos-admin upgrade")), qPrintable(run.err));
        run = admin(start.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("20 saldos de abertura")), qPrintable(run.out + run.err));
        QCOMPARE(admin(start.path(), {QStringLiteral("verify")}).code, 0);
        run = admin(start.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0 && run.out.contains(QStringLiteral("nada foi alterado")), qPrintable(run.out));
        // The number of movement rows the test expects after the takeover, with later upgrades
        // adding none.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toInt(), 26);
    }

    // Kinds of file found at the database path, with the exit status and a word or error number
    // the output must contain.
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
        // Only for "missing folder" does dorvos.txt point into a folder that does not exist.
        const QString folder = kind == QLatin1String("missing folder") ? start.file(QStringLiteral("nada")) : start.path();
        // dorvos.txt holds the quoted path to dorvos.dat, encoded in CP1252 and ending in CRLF;
        // the database the test looks for is dorvos.mdb beside it.
        start.write(QStringLiteral("dorvos.txt"), "\"" + seqfile::encodeCp1252(folder + QStringLiteral("/dorvos.dat")) + "\"\r\n");
        const QString path = folder + QStringLiteral("/dorvos.mdb");
        if (kind == QLatin1String("empty")) {
            start.write(QStringLiteral("dorvos.mdb"), QByteArray());
        } else if (kind == QLatin1String("legacy")) {
            // 4096 zero bytes with the text a legacy Jet database carries at byte 4.
            QByteArray jet(4096, '\0');
            jet.replace(4, 15, "Standard Jet DB");
            start.write(QStringLiteral("dorvos.mdb"), jet);
        } else if (kind != QLatin1String("missing folder")) {
            // MayCreate makes a SQLite file with no tables; "other data" adds an unrelated table
            // with one row. The connection closes when c leaves this block, before the file is
            // read.
            data::Connection c(data::sqliteLocation(path), data::Connection::Mode::MayCreate);
            if (kind == QLatin1String("other data")) {
                c.exec(QStringLiteral("CREATE TABLE vendas (n INTEGER)"));
                c.exec(QStringLiteral("INSERT INTO vendas VALUES (1)"));
            }
        }
        // Kept so a refusal can be shown to leave the file unchanged; for a missing folder this is
        // empty.
        const QByteArray before = readFile(path);

        const Run run = admin(start.path(), {QStringLiteral("init")});
        QCOMPARE(run.code, exitCode);
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        if (exitCode == 0) {
            QCOMPARE(data::Connection(data::sqliteLocation(path)).query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toInt(), 0);
        } else {
            QVERIFY2(run.err.contains(QDir::toNativeSeparators(path)), qPrintable(run.err));
            QCOMPARE(readFile(path), before);
            // A refused init creates no file, so the path still exists only where the test made
            // one.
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
        // The notice line numbers count from 1: [loja] is 1, nome 2, nomes 3, [lojas] 4 and its
        // nome 5.
        start.writeIni("[loja]\nnome=Talho Silva, Lda.\nnomes=X\n[lojas]\nnome=Y\n");
        Run run = admin(start.path(), {QStringLiteral("check")});
        // Unused lines make check exit 1, but it still prints the counts.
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

        // The size 6 is given because the literal holds NUL bytes, where the char* constructor
        // would stop; it begins with the UTF-16 little-endian byte order mark, and the extra 'o'
        // leaves an odd byte count.
        QByteArray utf16("\xFF\xFE[\0l\0", 6);
        utf16.append('o');
        start.writeIni(utf16);
        run = admin(start.path(), {QStringLiteral("check")});
        QCOMPARE(run.code, 1);
        // The error names the file and UTF-16, and check exits 1.
        QVERIFY2(run.err.contains(ini) && run.err.contains(QStringLiteral("UTF-16")), qPrintable(run.err));
    }

    // A folder without dorvos.txt: refused without a terminal, made with --create, offered on a terminal.
    void initCreatesStartFiles()
    {
        SQLITE_ONLY();
        StartFolder start;
        Run run = admin(start.path(), {QStringLiteral("init")});
        // The child's standard input is not a terminal, so init refuses, points to --create, and
        // the folder stays empty.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QLatin1String("dorvos-admin init --create")), qPrintable(run.err));
        QVERIFY(QDir(start.path()).isEmpty());

        run = admin(start.path(), {QStringLiteral("init"), QStringLiteral("--create")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString database = start.file(QStringLiteral("dorvos.mdb"));
        // --create writes a dorvos.txt that points at dorvos.mdb in the same folder and creates
        // empty tables.
        QCOMPARE(seqfile::readFirstField(start.file(QStringLiteral("dorvos.txt"))), QDir::toNativeSeparators(database));
        QCOMPARE(data::Connection(data::sqliteLocation(database)).query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toInt(), 0);
        const QString ini = start.file(QStringLiteral("dorvos.ini"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // dorvos.ini is readable by its owner and has no permissions at all for group or others.
        QCOMPARE(QFileInfo(ini).permissions() & others, QFileDevice::Permissions());
        QVERIFY(QFileInfo(ini).permissions() & QFileDevice::ReadOwner);
        QCOMPARE(admin(start.path(), {QStringLiteral("check")}).code, 0);

        // Every key is in the commented file: taking the ';' off each example gives every value.
        QByteArray text = readFile(ini);
        // No [acesso] section is written, since the secrets are kept in the database.
        QVERIFY(!text.contains("\n[acesso]"));
        // Removes the comment sign from each example key; the loaded settings then have no notices
        // and every value set.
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
        // The existing dorvos.ini stays byte for byte as it was.
        QCOMPARE(readFile(ini), QByteArray("[loja]\nnome=Minha\n"));
    }

    void initOffersOnATerminal_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("created");
        QTest::newRow("yes") << QByteArray("s\n") << true;
        QTest::newRow("no") << QByteArray("n\n") << false;
        // Only "s" accepts; both "n" and an empty answer decline, as the capital N in [s/N] shows.
        QTest::newRow("just Enter") << QByteArray("\n") << false;
    }
    void initOffersOnATerminal()
    {
        SQLITE_ONLY();
        QFETCH(QByteArray, answer);
        QFETCH(bool, created);
        // script from util-linux runs the program on a pseudo-terminal: -q keeps it quiet, -e
        // returns the program's exit status, -c gives the command, and /dev/null discards the
        // typescript.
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
        // Reads output every 200 ms until the prompt appears or 20 seconds have passed, before any
        // answer is written.
        while (!shown.contains("[s/N]") && waited.elapsed() < 20000) {
            p.waitForReadyRead(200);
            shown += p.readAllStandardOutput();
        }
        QVERIFY2(shown.contains("[s/N]"), shown.constData());
        p.write(answer);
        QVERIFY(p.waitForFinished(60000));
        // Yes gives exit 0 and all three files; a no gives exit 1 and none of them.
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
        // A Windows drive path in dorvos.txt is refused on other systems; the error names the path
        // and Windows, and no file but dorvos.txt is left.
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
        // The enum value travels as an int and is cast back to data::Segredo in the test.
        QTest::addColumn<int>("which");
        QTest::newRow("password") << "set-password" << int(data::Segredo::PalavraChave);
        QTest::newRow("access code") << "set-access-code" << int(data::Segredo::CodigoCriacao);
    }
    void secretsSharedByEveryWorkstation()
    {
        QFETCH(QString, command);
        QFETCH(int, which);
        const auto secret = data::Segredo(which);
        // The secret not being set, which must keep its factory hash.
        const auto other = secret == data::Segredo::PalavraChave ? data::Segredo::CodigoCriacao : data::Segredo::PalavraChave;
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder first, second;
        // Two start folders share one database; only the first has a dorvos.ini, kept to show it
        // is not rewritten.
        db.configure(first, "[loja]\nnome=Loja da Esquina\n");
        db.configure(second);
        const QByteArray iniBefore = readFile(first.file(QStringLiteral("dorvos.ini")));
        const QString value = QStringLiteral("Nova chave ç 7");

        // The secret is typed on standard input, ending in a newline.
        Run run = admin(first.path(), {command}, value.toUtf8() + "\n");
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(readFile(first.file(QStringLiteral("dorvos.ini"))), iniBefore);
        // The typed secret is never echoed on either stream.
        for (const QString &shown : {run.out, run.err})
            QVERIFY2(!shown.contains(value), qPrintable(shown));

        const startup::Settings secondSettings = startup::loadSettings(second.path());
        // Read through the second folder's settings, the hash comes from the database and accepts
        // only the exact value: a trailing space fails, as does the value the test treats as that
        // secret's factory one.
        const data::HashSegredo h = data::hashDoSegredo(db.location(), secret, secondSettings);
        QCOMPARE(h.origem, data::HashSegredo::Origem::Base);
        QVERIFY(startup::verifySecret(value, h.hash));
        QVERIFY(!startup::verifySecret(value + QLatin1Char(' '), h.hash));
        QVERIFY(!startup::verifySecret(secret == data::Segredo::PalavraChave ? "742059" : "503817", h.hash));
        QCOMPARE(data::hashDoSegredo(db.location(), other, secondSettings).origem, data::HashSegredo::Origem::Fabrica);
        // Nothing but the hash is stored: no length, no text.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM definições WHERE chave <> 'versão'")).toInt(), 1);
        // The one row is the hash itself (a random hash may well contain "14", the secret's length).
        QCOMPARE(db.scalar(QStringLiteral("SELECT valor FROM definições WHERE chave <> 'versão'")).toString(), h.hash);
        // Stored in the PHC string form of Argon2id.
        QVERIFY(h.hash.startsWith(QLatin1String("$argon2id$")));
        run = admin(second.path(), {QStringLiteral("check")});
        // check reports, from the other workstation too, that the secret is set in the database.
        QVERIFY2(run.out.contains(QLatin1String("definido na base de dados")), qPrintable(run.out));

        // Too short: refused, the stored one kept.
        run = admin(second.path(), {command}, "12345\n");
        QCOMPARE(run.code, 1);
        // A 5-character value is refused with the minimum of 6, and the stored hash stays the
        // same.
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
        // Section and key in mixed case are still found as the older dorvos.ini key.
        db.configure(old, "[Acesso]\nPalavra_Chave=" + oldHash.toLatin1() + "\n");
        db.configure(other, "[acesso]\npalavra_chave=" + startup::hashSecret(QStringLiteral("Outra-88")).toLatin1() + "\n");
        Run run = admin(old.path(), {QStringLiteral("check")});
        QVERIFY2(run.out.contains(QLatin1String("ainda em dorvos.ini")), qPrintable(run.out));

        run = admin(old.path(), {QStringLiteral("upgrade")});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QLatin1String("[acesso] palavra_chave: levado para a base de dados")), qPrintable(run.out));
        // Empty Settings, so the hash can come only from the database.
        const data::HashSegredo h = data::hashDoSegredo(db.location(), data::Segredo::PalavraChave, startup::Settings{});
        QCOMPARE(h.origem, data::HashSegredo::Origem::Base);
        // The older hash is copied as it is, so the old password still works.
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
        // Empty input, a blank line with LF or CRLF, and a too-short value each exit 1 with a
        // message; they create no dorvos.ini and store no secret row.
        for (const QByteArray &input : {QByteArray(), QByteArray("\n"), QByteArray("\r\n"), QByteArray("12345\n")}) {
            const Run run = admin(start.path(), {QStringLiteral("set-password")}, input);
            QCOMPARE(run.code, 1);
            QVERIFY(!run.err.isEmpty());
            QVERIFY(!QFileInfo::exists(start.file(QStringLiteral("dorvos.ini"))));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM definições WHERE chave <> 'versão'")).toInt(), 0);
        }
    }

    void reportCommand()
    {
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);
        // Cards start at balance 0, so the movements alone make up the totals.
        const int ana = db.addCard(QStringLiteral("100001"), QStringLiteral("Ana Conceição"), 0);
        const int rui = db.addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 0);
        db.addCard(QStringLiteral("100003"), QStringLiteral("Inês"), 0);
        int n = 0;
        // Inserts one movement with operation id m1, m2 and so on; the code column is 10000
        // followed by the card id, which matches the codes above when the ids are 1, 2 and 3, and
        // Inês's card is passed as 3 directly.
        auto move = [&](const char *quando, const char *tipo, int card, int diferenca, const QVariant &premio) {
            db.exec(QStringLiteral("INSERT INTO movimentos (operação, quando, tipo, cartão, código, diferença, descrição)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("m%1").arg(++n), QString::fromLatin1(quando), QString::fromLatin1(tipo), card,
                     QStringLiteral("10000%1").arg(card), diferenca, premio});
        };
        // A null string value, used where a movement has no prize description.
        const QVariant none(QMetaType(QMetaType::QString));
        // Before the period, so the total at its start is 70.
        move("2025-01-02 10:00:00.000", "abertura", 3, 70, none);
        // In the period: credits 1200 + 345 = 1545 and redemptions 500 + 300 + 500 = 1300, so the
        // end total is 70 + 1545 - 1300 = 315. By month: January ends at 1615, February at 1115
        // after 500, and March at 315 after 800.
        move("2026-01-15 10:00:00.000", "credito", ana, 1200, none);
        move("2026-01-20 10:00:00.000", "credito", rui, 345, none);
        move("2026-02-03 10:00:00.000", "resgate", ana, -500, QStringLiteral("Caneca de cerâmica"));
        move("2026-03-04 10:00:00.000", "resgate", rui, -300, QStringLiteral("Toalha de praia"));
        move("2026-03-05 10:00:00.000", "resgate", ana, -500, QStringLiteral("Caneca de cerâmica"));

        // --from in ISO form and --to in dd-MM-yyyy form, grouped by month, writing both outputs.
        const Run run = admin(start.path(), {QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
                                             QStringLiteral("--to"), QStringLiteral("31-03-2026"), QStringLiteral("--by"),
                                             QStringLiteral("month"), QStringLiteral("--xlsx"), QStringLiteral("r.xlsx"),
                                             QStringLiteral("--pdf"), QStringLiteral("r.pdf")});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Creditados: 1545; resgatados: 1300; saldo total no início: 70, no fim: 315.")),
                 qPrintable(run.out));

        // The workbook: the periods as dates and numbers, a chart part, the other parts on their sheets.
        const QString xlsx = start.path() + QStringLiteral("/r.xlsx");
        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-l"), xlsx});
        list.waitForFinished(30000);
        const QString parts = QString::fromUtf8(list.readAllStandardOutput());
        QVERIFY2(parts.contains(QLatin1String("xl/charts/chart1.xml")) && parts.contains(QLatin1String("xl/drawings/drawing1.xml")),
                 qPrintable(parts));
        const QByteArray sheet = unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
        // Rows 6 to 8 hold the three months, so A6 must be the start day of January as a date
        // serial, and B8 the end of March.
        const Cell jan = cellOf(sheet, QStringLiteral("A6"));
        QVERIFY2(jan.found && jan.number, sheet.constData());
        QCOMPARE(jan.value, serial(QDate(2026, 1, 1)));
        QCOMPARE(cellOf(sheet, QStringLiteral("B8")).value, serial(QDate(2026, 3, 31)));
        const QByteArray styles = unzipEntry(xlsx, QStringLiteral("xl/styles.xml"));
        // The date format may escape each hyphen with a backslash; the C++ literal doubles every
        // backslash of the pattern.
        const QRegularExpression dateFormat(QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"dd\\\\?-mm\\\\?-yyyy\"/>"));
        QVERIFY2(dateFormat.match(QString::fromUtf8(styles)).hasMatch(), styles.constData());
        // Per month, C is credited, D redeemed and E the end total; row 9 holds the totals and E3
        // the opening 70.
        const struct {
            const char *ref;
            const char *value;
        } numbers[] = {{"C6", "1545"}, {"D6", "0"}, {"E6", "1615"}, {"D7", "500"}, {"E7", "1115"}, {"D8", "800"},
                       {"E8", "315"}, {"C9", "1545"}, {"D9", "1300"}, {"E9", "315"}, {"E3", "70"}};
        for (const auto &expected : numbers) {
            const Cell c = cellOf(sheet, QString::fromLatin1(expected.ref));
            QVERIFY2(c.found && c.number, expected.ref);
            QCOMPARE(c.value, QString::fromLatin1(expected.value));
        }
        const QByteArray chart = unzipEntry(xlsx, QStringLiteral("xl/charts/chart1.xml"));
        // A bar chart over the credited cells of the three months on the sheet named Resumo.
        QVERIFY2(chart.contains("<c:barChart>") && chart.contains("Resumo!$C$6:$C$8"), chart.constData());
        const QByteArray prizes = unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet2.xml"));
        // Row 2 of the prize sheet is the mug: 2 redemptions of 500, so 1000 in all.
        QCOMPARE(cellOf(prizes, QStringLiteral("B2")).value, QStringLiteral("2"));
        QCOMPARE(cellOf(prizes, QStringLiteral("C2")).value, QStringLiteral("1000"));
        const QByteArray strings = unzipEntry(xlsx, QStringLiteral("xl/sharedStrings.xml"));
        QVERIFY(strings.indexOf("Caneca de cerâmica") >= 0 && strings.indexOf("Ana Conceição") >= 0);
        const QByteArray idle = unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet4.xml"));
        // This sheet has one card, Inês, whose last movement date is 2025-01-02; row 4 must not
        // exist.
        QCOMPARE(cellOf(idle, QStringLiteral("D3")).value, serial(QDate(2025, 1, 2)));
        QVERIFY(!cellOf(idle, QStringLiteral("A4")).found);

        // The PDF: the totals, the periods, the prizes most first, the cards and the idle one.
        // Numbers are grouped as the locale groups them (C: "1,545"); the figures are what counts.
        const QString raw = pdfText(start.path() + QStringLiteral("/r.pdf"));
        QVERIFY2(raw.contains(QStringLiteral("Relatório de dorvos de 01-01-2026 a 31-03-2026, por mês")), qPrintable(raw));
        // Commas are removed so grouped numbers such as "1,545" match as plain digits.
        const QString text = QString(raw).remove(QLatin1Char(','));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("01-01-2026\\s+31-01-2026\\s+1545\\s+0\\s+1615"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Total\\s+1545\\s+1300\\s+315"))), qPrintable(text));
        // The mug, redeemed twice, comes before the towel, redeemed once.
        QVERIFY2(text.indexOf(QStringLiteral("Caneca de cerâmica")) < text.indexOf(QStringLiteral("Toalha de praia")),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("100001\\s+Ana Conceição\\s+1200\\s+1"))), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("100003\\s+Inês\\s+0\\s+02-01-2025"))), qPrintable(text));

        // An empty period is a report with zeros.
        const Run empty = admin(start.path(), {QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2030-01-01"),
                                               QStringLiteral("--to"), QStringLiteral("2030-01-31"), QStringLiteral("--pdf"),
                                               QStringLiteral("e.pdf")});
        QVERIFY2(empty.code == 0, qPrintable(empty.err));
        // With no movements, the start and end totals are both the 315 already there.
        QVERIFY2(empty.out.contains(QStringLiteral("Creditados: 0; resgatados: 0; saldo total no início: 315, no fim: 315.")),
                 qPrintable(empty.out));
        QVERIFY(pdfText(start.path() + QStringLiteral("/e.pdf")).contains(QStringLiteral("Nenhum prémio foi resgatado")));
    }

    void reportRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        // Every row but "no period" and "unknown option" names the output file r.xlsx, so the test
        // can check it was not made.
        const QString from = QStringLiteral("--from"), to = QStringLiteral("--to"), out = QStringLiteral("--xlsx");
        QTest::newRow("no such day") << QStringList{from, QStringLiteral("2026-02-30"), to, QStringLiteral("2026-03-01"), out, QStringLiteral("r.xlsx")}
                                     << 1 << QStringLiteral("Data inválida em --from: 2026-02-30");
        QTest::newRow("not a date") << QStringList{from, QStringLiteral("2026-01-01"), to, QStringLiteral("ontem"), out, QStringLiteral("r.xlsx")}
                                    << 1 << QStringLiteral("Data inválida em --to: ontem");
        QTest::newRow("from after to") << QStringList{from, QStringLiteral("2026-03-02"), to, QStringLiteral("2026-03-01"), out, QStringLiteral("r.xlsx")}
                                       << 1 << QStringLiteral("posterior");
        QTest::newRow("no output") << QStringList{from, QStringLiteral("2026-03-01"), to, QStringLiteral("2026-03-01")}
                                   << 1 << QStringLiteral("--xlsx FICHEIRO e/ou --pdf FICHEIRO");
        QTest::newRow("no period") << QStringList{out, QStringLiteral("r.xlsx")} << 1 << QStringLiteral("--from DATA e --to DATA");
        QTest::newRow("bad grouping") << QStringList{from, QStringLiteral("2026-03-01"), to, QStringLiteral("2026-03-01"),
                                                     QStringLiteral("--by"), QStringLiteral("year"), out, QStringLiteral("r.xlsx")}
                                      << 1 << QStringLiteral("day, week ou month");
        QTest::newRow("value missing") << QStringList{from, QStringLiteral("2026-03-01"), to} << 1 << QStringLiteral("Falta o valor de --to");
        // An unknown option is a wrong command line, so it exits 2 and not 1.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--csv"), QStringLiteral("r.csv")} << 2
                                        << QStringLiteral("argumento inesperado: --csv");
        QTest::newRow("unwritable file") << QStringList{from, QStringLiteral("2026-03-01"), to, QStringLiteral("2026-03-01"),
                                                        out, QStringLiteral("no/such/folder/r.xlsx")}
                                         << 1 << QStringLiteral("no/such/folder/r.xlsx");
    }
    void reportRefusals()
    {
        SQLITE_ONLY();
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        StartFolder start;
        db.configure(start);
        const Run run = admin(start.path(), QStringList{QStringLiteral("report")} + args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        // No refusal leaves an r.xlsx in the start folder.
        QVERIFY(!QFile::exists(start.path() + QStringLiteral("/r.xlsx")));
    }

    void labels()
    {
        SQLITE_ONLY();
        LabelsFolder f;
        QVERIFY(f.ready);
        // Compared as text, as the card listing does: 10001 to 10002 holds 100010 to 100019.
        const QString pdf = f.start.file(QStringLiteral("etiquetas.pdf"));
        // Text comparison: "100010" sorts after "10001" and "100019" before "10002", while
        // "100001" sorts before "10001".
        const Run run = admin(f.start.path(), {"labels", "10001", "10002", "--pdf", "etiquetas.pdf"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("10 etiquetas, 1 página: %1\n").arg(pdf));
        // Sorted, so the order of labels on the page does not matter.
        QStringList read = testsupport::decodeBarcodes(pdf, 1);
        read.sort();
        QStringList expected;
        for (int n = 100010; n <= 100019; ++n)
            expected << QString("CODE-128:%1").arg(n);
        QCOMPARE(read, expected);
        // Every one of the 10 labels carries the shop name.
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
        // The label page is set in dorvos.ini, and the run gives one label per page: 2 labels, 2
        // pages.
        LabelsFolder f("[impressao]\ndestino=" + destino.path().toUtf8() + "\n[etiquetas]\npagina=62x29\n");
        QVERIFY(f.ready);
        const Run run = admin(f.start.path(), {"labels", "100019", "100020"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The file made in the destination folder has a name that starts with Etiquetas.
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
        // As text "9" sorts after "10", so this range runs backwards.
        QTest::newRow("range backwards as text") << QStringList{"labels", "9", "10", "--pdf", "x.pdf"} << QByteArray()
                                                 << "o primeiro código (9) vem depois do último (10)";
        // As text, 2 to 3 holds only codes that start with 2; every demo code starts with 1, so no
        // card matches.
        QTest::newRow("no card in range") << QStringList{"labels", "2", "3", "--pdf", "x.pdf"} << QByteArray()
                                          << "não há cartões com código entre 2 e 3";
        // Nine columns do not fit across the page.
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
        // Each refusal writes one error with the program's prefix, prints nothing on standard
        // output, and writes no x.pdf.
        QVERIFY2(run.err.startsWith("dorvos-admin: ") && run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFileInfo::exists(f.start.file("x.pdf")));
    }
};

// A test main without widgets.
QTEST_GUILESS_MAIN(TstAdmin)
#include "tst_admin.moc"
