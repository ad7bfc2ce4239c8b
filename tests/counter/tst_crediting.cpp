// The road of one sale through the counter screen, on the engine of DORVOS_TEST_ENGINE.
#include "counter/dorvos_form.h"
#include "data/connection.h"
#include "enginedb.h"
#include "platform/msgbox.h"
#include "platform/seqfile.h"
#include "screenhelpers.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using testsupport::EngineDatabase;
using testsupport::StartFolder;
using testsupport::child;

namespace {
// Returns the whole file, or an empty array when the file is missing or cannot be opened, so a
// missing hand-off file fails a comparison against any expected non-empty content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the expected hand-off bytes as two CRLF-ended lines of quoted fields, encoded with
// seqfile::encodeCp1252. The first line holds code, total, "0", "0" and the second holds an empty
// field and the name. For example, code "4001", total "155" and an empty name give
// "\"4001\",\"155\",\"0\",\"0\"\r\n\"\",\"\"\r\n" before encoding.
QByteArray handoff(const QString &code, const QString &total, const QString &name)
{
    return seqfile::encodeCp1252("\"" + code + "\",\"" + total + "\",\"0\",\"0\"\r\n\"\",\"" + name + "\"\r\n");
}
} // namespace

// Each test starts from a cleared database and a fresh StartFolder. It opens the counter form with
// a sale amount, scans a card code, and then checks the message boxes, captions, clipboard,
// hand-off file and stored card row.
class TstCrediting : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    // A new folder is made in each init, so every test gets its own hand-off file and
    // configuration.
    std::unique_ptr<StartFolder> folder_;
    // Being a QPointer, this becomes null if the form is destroyed first, so the delete in cleanup
    // is then harmless.
    QPointer<counter::DorvosForm> form_;

    // The sale string goes to the form as its command line. The hand-off path is set only after
    // the form has started; tests that need another path overwrite it again after calling start.
    counter::DorvosForm *start(const QString &sale)
    {
        form_ = testsupport::startCounter(folder_->path(), sale);
        startup::geral().settings.handoffFile = folder_->handoffFile();
        return form_;
    }
    // Scans a code and presses Enter, as the cashier does.
    void scan(const QString &code, const QString &typedName = {})
    {
        // The Nome box is always overwritten, empty unless a name is given, so no earlier name can
        // leak into the scan.
        auto *box = child<QLineEdit>(form_, "CódCartão");
        box->setFocus();
        child<QLineEdit>(form_, "Nome")->setText(typedName);
        box->setText(code);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Reads the text of a named QLabel on the form, such as the Totaldorvos total.
    QString caption(const char *name) { return child<QLabel>(form_, name)->text(); }

private slots:
    void initTestCase()
    {
        // A fixed English locale makes the grouped totals use ',' as separator: 1150 becomes
        // "1,150" and 1234567 becomes "1,234,567".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DORVOS_OPEN_DATABASE(db_);
    }
    void init()
    {
        // The steps below reset state between rows. The cleared test hook makes shown() and
        // beeps() count only this test's boxes and beeps. The cleared clipboard makes clipboard
        // checks see only what this scan wrote.
        db_->clear();
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
        folder_ = std::make_unique<StartFolder>();
        db_->configure(*folder_);
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        delete form_;
        // Restores the lock timeout, which busyServerRetriesAfterOk lowers to 300 ms.
        data::setLockTimeoutMs(5000);
    }
    void cleanupTestCase() { db_.reset(); }

    // In every row, balance equals stored dorvos plus sale. For example, 1000 + 150 gives 1150,
    // shown as "1,150". A stored name is kept over the typed one, while a null stored name takes
    // the typed one. When the balance ends at 0 (-150 + 150), the total caption and hand-off total
    // are expected to be empty rather than "0".
    void sale_data()
    {
        QTest::addColumn<QVariant>("storedName");
        QTest::addColumn<QVariant>("storedDorvos");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("balance");
        QTest::newRow("stored name wins") << QVariant("Ana Conceição") << QVariant(1000) << "Outro" << "150" << "1,150" << "Ana Conceição" << 1150;
        QTest::newRow("typed name stored") << QVariant() << QVariant(0) << "João Gonçalves" << "150" << "150" << "João Gonçalves" << 150;
        QTest::newRow("no name at all") << QVariant() << QVariant(5) << "" << "150" << "155" << "" << 155;
        QTest::newRow("sale of 0") << QVariant("Rui") << QVariant(1234567) << "" << "0" << "1,234,567" << "Rui" << 1234567;
        QTest::newRow("no sale given") << QVariant("Rui") << QVariant(7) << "" << "" << "7" << "Rui" << 7;
        QTest::newRow("balance ends at 0") << QVariant("Rui") << QVariant(-150) << "" << "150" << "" << "Rui" << 0;
    }
    void sale()
    {
        QFETCH(QVariant, storedName);
        QFETCH(QVariant, storedDorvos);
        QFETCH(QString, typedName);
        QFETCH(QString, sale);
        QFETCH(QString, total);
        QFETCH(QString, name);
        QFETCH(int, balance);
        const int id = db_->addCard("4001", storedName, storedDorvos);
        start(sale);
        scan("4001", typedName);

        // A successful sale shows no message box; the news goes to the clipboard instead.
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(caption("Totaldorvos"), total);
        QCOMPARE(child<QLineEdit>(form_, "Nome")->text(), name);
        QCOMPARE(QGuiApplication::clipboard()->text(), "Olá " + name + " tem " + total + " dorvos no seu cartão.");
        QCOMPARE(readFile(folder_->handoffFile()), handoff("4001", total, name));
        // After crediting, Bot_grava is disabled and Bot_Prémios becomes the default button, so a
        // second Enter offers the prizes instead of crediting again.
        QVERIFY(!child<QPushButton>(form_, "Bot_grava")->isEnabled());
        QCOMPARE(form_->keys().defaultButton(), child<QPushButton>(form_, "Bot_Prémios"));
        QVERIFY(child<QLineEdit>(form_, "CódCartão")->hasFocus());
        const auto card = db_->card(id);
        QCOMPARE(card->dorvos.toInt(), balance);
        QCOMPARE(card->nome.toString(), name);
    }

    // After one credit (10 + 150 = 160), calling the crediting handler again only beeps. The
    // balance stays 160 and no hand-off file is written.
    void secondEnterCreditsNothing()
    {
        const int id = db_->addCard("4001", "Ana", 10);
        start("150");
        scan("4001");
        QCOMPARE(db_->card(id)->dorvos.toInt(), 160);
        // Removing the file lets the final check prove that the second call wrote nothing.
        QFile::remove(folder_->handoffFile());
        // Enter in the code box presses the default button; the crediting handler itself beeps.
        form_->Bot_grava_Click();
        QCOMPARE(ui::testhook::beeps(), 1);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 160);
        QVERIFY(!QFile::exists(folder_->handoffFile()));
        QVERIFY(child<QLineEdit>(form_, "CódCartão")->hasFocus());
    }

    // "40011" matches no stored code, so nothing is credited and no box appears; only the
    // clipboard carries the warning. A hand-off file is still written, with total "0" and an empty
    // name.
    void codeNotFound()
    {
        db_->addCard("4001", "Ana", 10);
        start("150");
        scan("40011");
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("Atênção. Problemas de procura do cartão. Os dorvos não foram gravados"));
        QCOMPARE(readFile(folder_->handoffFile()), handoff("40011", "0", ""));
        QVERIFY(!child<QPushButton>(form_, "Bot_grava")->isEnabled());
        QCOMPARE(db_->cards().first().dorvos.toInt(), 10);
    }

    // An apostrophe in the code still finds its card: 10 + 5 = 15, with no error box.
    void codeWithApostrophe()
    {
        const int id = db_->addCard("O'12", "Ana", 10);
        start("5");
        scan("O'12");
        QCOMPARE(db_->card(id)->dorvos.toInt(), 15);
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    // setDorvosCaption swaps the sale after start. In "past 32 bits", 10 + 2147483647 exceeds the
    // largest 32-bit int.
    void failures_data()
    {
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("message");
        QTest::newRow("non-numeric sale") << "12abc" << "Erro na gravação do Cartão. Código: 13";
        QTest::newRow("past 32 bits") << "2147483647" << "Erro na gravação do Cartão. Código: 6";
    }
    // A failed write shows exactly one box with no icon and leaves the balance at 10. Bot_grava
    // stays enabled so the sale can be tried again, and no hand-off file appears.
    void failures()
    {
        QFETCH(QString, sale);
        QFETCH(QString, message);
        const int id = db_->addCard("4001", "Ana", 10);
        start("1");
        form_->setDorvosCaption(sale);
        scan("4001");
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text, message);
        QCOMPARE(ui::testhook::shown().first().icon, QMessageBox::NoIcon);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 10);
        QVERIFY(child<QPushButton>(form_, "Bot_grava")->isEnabled());
        QVERIFY(!QFile::exists(folder_->handoffFile()));
    }

    // No card is added. The database location is made unreachable per engine: an SQLite file
    // inside a missing folder, or a PostgreSQL URL on port 1. Bot_grava is expected to stay
    // enabled after the message.
    void unreachableDatabase()
    {
        start("150");
        if (db_->engine() == data::Engine::SQLite)
            startup::geral().CaminhoBase = folder_->file("no-such-folder/dorvos.dat");
        else
            startup::geral().settings.baseUrl = "postgresql://postgres@127.0.0.1:1/none";
        scan("4001");
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text, QString("Caminho do servidor não está acessivel"));
        QVERIFY(child<QPushButton>(form_, "Bot_grava")->isEnabled());
    }

    // A second connection updates the card row inside an open transaction, leaving it unchanged
    // but held. The lock timeout of 300 ms makes each attempt give up quickly. The onShow hook
    // checks each busy box and drops the holder while the second box is up, so the retry after OK
    // is expected to credit 10 + 150 = 160 after exactly two boxes.
    void busyServerRetriesAfterOk()
    {
        const int id = db_->addCard("4001", "Ana", 10);
        data::setLockTimeoutMs(300);
        auto holder = std::make_unique<data::Connection>(db_->location());
        holder->begin();
        holder->query("UPDATE cartões SET Nome = Nome WHERE ID = ?").bind(id).exec();
        start("150");
        int boxes = 0;
        ui::testhook::setOnShow([&](const ui::ShownBox &box) {
            ++boxes;
            QCOMPARE(box.text, QString("Servidor ocupado.\n\rAguarde uns segundos, e prima OK"));
            QCOMPARE(box.title, QString("Mensagem do control de utilizadores"));
            QCOMPARE(box.icon, QMessageBox::Information);
            if (boxes == 2) // the other workstation finishes while the second box is up
                holder.reset();
        });
        scan("4001");
        QCOMPARE(boxes, 2);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 160);
        QCOMPARE(caption("Totaldorvos"), QString("160"));
        QVERIFY(!child<QPushButton>(form_, "Bot_grava")->isEnabled());
    }

    // Once the row is written the sale is credited, even when the hand-off file cannot be; the
    // message says so, and names the file and where it is set.
    void handoffFailureStillEndsTheSale_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("card credited") << "4001" << "Os dorvos foram creditados no cartão.";
        QTest::newRow("no such card") << "4002" << "O cartão não existe: nada foi creditado.";
    }
    // The hand-off path is pointed into a missing folder after start. Only "4001" exists, so that
    // row credits 10 + 150 = 160 and the other leaves 10. Both rows expect one box joining the
    // error, the outcome line and the native-separator path.
    void handoffFailureStillEndsTheSale()
    {
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        const int id = db_->addCard("4001", "Ana", 10);
        start("150");
        const QString handoffFile = folder_->file("no-such-folder/INFDORVO.TMP");
        startup::geral().settings.handoffFile = handoffFile;
        scan(code);
        const bool credited = code == "4001";
        QCOMPARE(db_->card(id)->dorvos.toInt(), credited ? 160 : 10);
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text,
                 "Erro na gravação do Cartão. Código: 76\n\r" + outcome + "\n\rO ficheiro de troca " +
                     QDir::toNativeSeparators(handoffFile) +
                     " não foi gravado.\n\rVerifique se a pasta existe, ou indique outro ficheiro em dorvos.ini, na "
                     "chave [troca] ficheiro.");
        // With no card credited, the rest of the checks do not apply.
        if (!credited)
            return;
        // After a credited sale, the button stays disabled and a direct second click keeps the
        // balance at 160.
        QVERIFY(!child<QPushButton>(form_, "Bot_grava")->isEnabled());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Olá Ana tem 160 dorvos no seu cartão."));
        form_->Bot_grava_Click();
        QCOMPARE(db_->card(id)->dorvos.toInt(), 160);
    }

    // An engine error tells its reason beside the number.
    void engineReasonBesideTheNumber()
    {
        // Renaming the table makes the card lookup fail. It is renamed back before any QCOMPARE,
        // because a failing comparison returns at once and would otherwise leave the table renamed
        // for later tests.
        db_->exec("ALTER TABLE cartões RENAME TO cartões_fora");
        start("150");
        scan("4001");
        db_->exec("ALTER TABLE cartões_fora RENAME TO cartões");
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text,
                 QString("Erro na gravação do Cartão. Código: 3146\n\rA base de dados não tem a tabela cartões. As "
                         "tabelas criam-se com: dorvos-admin init (%1)")
                     .arg(db_->location().describe()));
        QVERIFY(child<QPushButton>(form_, "Bot_grava")->isEnabled());
    }

    void notADatabase()
    {
        // Runs only on SQLite and is skipped for other engines.
        if (db_->engine() != data::Engine::SQLite)
            QSKIP("a file at the database path is an SQLite matter");
        const QByteArray legacy("\x00\x01\x00\x00Standard Jet DB\x00", 19);
        folder_->write("legado.mdb", legacy);
        start("150");
        startup::geral().CaminhoBase = folder_->file("legado.txt");
        scan("4001");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const QString text = ui::testhook::shown().first().text;
        QVERIFY2(text.startsWith("Erro na gravação do Cartão. Código: 3343"), qPrintable(text));
        QVERIFY2(text.contains(folder_->file("legado.mdb")), qPrintable(text));
        // The file's bytes must be unchanged, so the failed open is expected not to write to it.
        QCOMPARE(readFile(folder_->file("legado.mdb")), legacy);
    }
};

// Creates the application object, which the clipboard and widget tests need, and runs every
// private slot.
QTEST_MAIN(TstCrediting)
#include "tst_crediting.moc"
