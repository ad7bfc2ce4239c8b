// The card batch screen: layout, the access code, the creation run as the user drives it.
#include "access/cria.h"
#include "counter/dorvos_form.h"
#include "barcodes.h"
#include "enginedb.h"
#include "platform/msgbox.h"
#include "screenhelpers.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"
#include "platform/outfiles.h"
#include "ui_common/focus.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using testsupport::EngineDatabase;
using testsupport::StartFolder;
using testsupport::child;
using testsupport::onNextModal;

// Each test starts from a cleared database and a fresh start folder, opens the screen as a user
// would, and checks its widgets by object name. It also checks the message boxes and beeps
// recorded by ui::testhook and the cards stored in the database.
class TstCria : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    // Recreated for each test; the settings and the exports folder point into it.
    std::unique_ptr<StartFolder> folder_;
    // QPointer becomes null if the screen deletes itself, so cleanup deletes nothing in that case.
    QPointer<acesso::Cria> form_;

    acesso::Cria *open()
    {
        form_ = new acesso::Cria;
        // The window is shown active so that focus checks see real focus.
        testsupport::showActive(form_);
        return form_;
    }
    acesso::Cria *openUnlocked()
    {
        auto *f = open();
        // Types the factory access code key by key, as a user would. If the panel stays closed,
        // qFatal stops the whole run, since every test using this helper needs the panel open.
        QTest::keyClicks(child<QLineEdit>(f, "Text1"), "503817");
        if (!child<QFrame>(f, "SSPanel1")->isEnabled())
            qFatal("the factory access code did not open the panel");
        return f;
    }
    void run(acesso::Cria *f, const QString &x, const QString &y)
    {
        // The range texts are set directly rather than typed; only the button is clicked.
        child<QLineEdit>(f, "CódigoX")->setText(x);
        child<QLineEdit>(f, "CódigoY")->setText(y);
        QTest::mouseClick(child<QPushButton>(f, "Bot_grava"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // Screens are registered and the database started once for all the tests.
        startup::registerScreens();
        db_ = std::make_unique<EngineDatabase>();
    }
    void init()
    {
        DORVOS_REQUIRE_DATABASE(*db_);
        // testhook records message boxes and beeps, and clear drops whatever the previous test
        // left.
        ui::testhook::enable();
        ui::testhook::clear();
        // Order matters: the database is cleared, the new folder is configured with its settings,
        // and then they are loaded.
        db_->clear();
        folder_ = std::make_unique<StartFolder>();
        db_->configure(*folder_);
        folder_->load();
        // Labels printed for want of a printer land here, never in the user's documents.
        outfiles::setExportsFolder(folder_->file(QStringLiteral("exports")));
    }
    void cleanup()
    {
        // Resets the exports folder so no later code writes into this test's folder.
        outfiles::setExportsFolder({});
        delete form_;
        testsupport::closeAllWindows();
    }

    void layout()
    {
        auto *f = open();
        QCOMPARE(f->windowTitle(), QString("Criador de Cartões"));
        auto *text1 = child<QLineEdit>(f, "Text1");
        QVERIFY(text1->hasFocus());
        QCOMPARE(text1->text(), QString());
        // The access code box hides what is typed, showing '*' for each character.
        QCOMPARE(text1->echoMode(), QLineEdit::Password);
        QCOMPARE(QChar(text1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, text1)), QChar('*'));
        auto *panel = child<QFrame>(f, "SSPanel1");
        QVERIFY(!panel->isEnabled());

        // The expected twips rectangle of each control, and whether its parent is the panel or the
        // form itself.
        const struct {
            const char *name;
            QRect rect;
            bool inPanel;
        } places[] = {
            {"Text1", ui::twipsRect(1500, 480, 1425, 315), false},
            {"SSPanel1", ui::twipsRect(60, 1230, 4575, 1785), false},
            {"Label5", ui::twipsRect(120, 330, 675, 225), true},
            {"CódigoX", ui::twipsRect(690, 270, 1425, 285), true},
            {"labe", ui::twipsRect(2250, 330, 555, 225), true},
            {"CódigoY", ui::twipsRect(2850, 270, 1395, 315), true},
            {"Bot_grava", ui::twipsRect(810, 990, 1995, 405), true},
            {"Contar", ui::twipsRect(3030, 1050, 1155, 315), true},
        };
        for (const auto &p : places) {
            auto *w = child<QWidget>(f, p.name);
            QCOMPARE(w->geometry(), p.rect);
            QCOMPARE(w->parentWidget(), p.inPanel ? static_cast<QWidget *>(panel) : static_cast<QWidget *>(f));
        }
        QCOMPARE(child<QLabel>(f, "Label5")->text(), QString("Desde:"));
        QCOMPARE(child<QLabel>(f, "labe")->text(), QString("até ao:"));
        QCOMPARE(child<QLabel>(f, "Contar")->text(), QString("0"));
        // Both range boxes start at "0" and accept at most six characters.
        for (const char *box : {"CódigoX", "CódigoY"}) {
            QCOMPARE(child<QLineEdit>(f, box)->text(), QString("0"));
            QCOMPARE(child<QLineEdit>(f, box)->maxLength(), 6);
        }
        auto *button = child<QPushButton>(f, "Bot_grava");
        QCOMPARE(button->text(), QString("&Criar cartões"));
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->toolTip(), QString("Grava o documento ou alterações efectuadas"));

        // Tab order, and the shared focus behaviour of the two range boxes.
        panel->setEnabled(true);
        // With the panel enabled, Tab goes from the access code box through both range boxes and
        // the button, then back to the access code box.
        QWidget *expected[] = {child<QWidget>(f, "CódigoX"), child<QWidget>(f, "CódigoY"), button, text1};
        for (QWidget *w : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
        }
        // Entering a range box highlights it and selects its text; leaving it restores the normal
        // colour.
        QCOMPARE(ui::backgroundColour(text1), ui::normalColour());
        QTest::keyClick(text1, Qt::Key_Tab);
        auto *x = child<QLineEdit>(f, "CódigoX");
        QCOMPARE(ui::backgroundColour(x), ui::highlightColour());
        QCOMPARE(x->selectedText(), QString("0"));
        QTest::keyClick(x, Qt::Key_Tab);
        QCOMPARE(ui::backgroundColour(x), ui::normalColour());
    }

    // Typing past a matching code, or typing a wrong code after a matching one, leaves the panel
    // open. A prefix or a leading blank keeps it closed. An own code set through the admin tool
    // replaces the factory code.
    void accessCode_data()
    {
        QTest::addColumn<QByteArray>("ini");    // extra lines of dorvos.ini
        QTest::addColumn<QString>("setCode");   // a code set with dorvos-admin
        QTest::addColumn<QStringList>("typing"); // texts typed one after the other, each replacing the last
        QTest::addColumn<bool>("open");
        QTest::newRow("factory code") << QByteArray() << QString() << QStringList{"503817"} << true;
        QTest::newRow("code and one more") << QByteArray() << QString() << QStringList{"5038171"} << true;
        QTest::newRow("code, then wrong") << QByteArray() << QString() << QStringList{"503817", "1"} << true;
        QTest::newRow("wrong code") << QByteArray() << QString() << QStringList{"503818"} << false;
        QTest::newRow("prefix") << QByteArray() << QString() << QStringList{"50381"} << false;
        QTest::newRow("leading blank") << QByteArray() << QString() << QStringList{" 503817"} << false;
        QTest::newRow("own code") << QByteArray() << QString("7X-loja") << QStringList{"7X-loja"} << true;
        QTest::newRow("own code and one more") << QByteArray() << QString("7X-loja") << QStringList{"7X-lojas"} << true;
        QTest::newRow("own code, factory refused") << QByteArray() << QString("7X-loja") << QStringList{"503817"} << false;
        // An older version's hash in dorvos.ini holds while the database has none, whatever its parameters.
        QTest::newRow("dorvos.ini's hash")
            << QByteArray("[Acesso]\nCodigo_Criacao=\"" + startup::hashSecret("445566").toLatin1() + "\"\n") << QString()
            << QStringList{"445566"} << true;
        // The same hash, under lowercase section and key names, no longer opens the panel once an
        // own code is stored.
        QTest::newRow("dorvos.ini's hash ignored once set")
            << QByteArray("[acesso]\ncodigo_criacao=" + startup::hashSecret("445566").toLatin1() + "\n") << QString("7X-loja")
            << QStringList{"445566"} << false;
    }
    void accessCode()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, setCode);
        QFETCH(QStringList, typing);
        QFETCH(bool, open);
        // Extra settings lines are written into the folder's settings.
        if (!ini.isEmpty())
            db_->configure(*folder_, ini);
        if (!setCode.isEmpty()) {
            // Sets an own code through the admin tool's standard input and waits up to 20 seconds
            // for it to end successfully.
            QProcess admin;
            admin.setWorkingDirectory(folder_->path());
            admin.start(QStringLiteral(DORVOS_ADMIN), {QStringLiteral("set-access-code")});
            admin.write(setCode.toUtf8() + "\n");
            admin.closeWriteChannel();
            QVERIFY(admin.waitForFinished(20000));
            QCOMPARE(admin.exitCode(), 0);
        }
        // Loads the settings after both changes, so the screen opened next reads them.
        folder_->load();

        auto *f = this->open();
        auto *text1 = child<QLineEdit>(f, "Text1");
        for (const QString &t : typing) {
            // selectAll makes each typed text replace the one before.
            text1->selectAll();
            QTest::keyClicks(text1, t);
        }
        QCOMPARE(child<QFrame>(f, "SSPanel1")->isEnabled(), open);
        // Focus moving on to the first range box is only checked for a single typed text. A closed
        // panel must leave focus on the access code box.
        if (open && typing.size() == 1)
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(f, "CódigoX"));
        else if (!open)
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(text1));
    }

    void creation_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QString>("contar");
        // Card 2 already exists, so the range 1 to 3 creates 1 and 3, and Contar shows the last
        // code followed by " Ok".
        QTest::newRow("1 to 3, 2 present") << "1" << "3" << QStringList{"1", "3"} << "3 Ok";
        // Leading zeros are dropped: the typed "0007" creates card "7".
        QTest::newRow("leading zeros") << "0007" << "0009" << QStringList{"7", "8", "9"} << "9 Ok";
        QTest::newRow("0 to 0") << "0" << "0" << QStringList{"0"} << "0 Ok";
        // An end below the start creates nothing, and Contar ends at "0 Ok".
        QTest::newRow("first greater") << "10" << "5" << QStringList{} << "0 Ok";
        QTest::newRow("negative") << "-2" << "1" << QStringList{"-2", "-1", "0", "1"} << "1 Ok";
        // 2.5 rounds to 2 and 3.5 to 4. Card 2 already exists, so only 3 and 4 are created.
        QTest::newRow("halves to even") << "2.5" << "3.5" << QStringList{"3", "4"} << "4 Ok";
        // A text that is not a number counts as 0, and "1 x" reads as 1.
        QTest::newRow("not a number, trailing text") << "abc" << "1 x" << QStringList{"0", "1"} << "1 Ok";
    }
    void creation()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QStringList, created);
        QFETCH(QString, contar);
        // A card that already exists, with balance 50, in the middle of several ranges.
        db_->addCard("2", "Ana", 50);
        auto *f = openUnlocked();
        // Answers No to the offer to print the labels.
        ui::testhook::setNextAnswer(QMessageBox::No);
        run(f, x, y);

        QCOMPARE(child<QLabel>(f, "Contar")->text(), contar);
        // Maps each card code to its balances: the existing card keeps 50 and each new card starts
        // at 0.
        QMap<QString, QList<qint64>> expected{{"2", {50}}};
        for (const QString &c : created)
            expected[c].append(0);
        QCOMPARE(db_->cardsByCode(), expected);
        // Only a run that added cards offers their labels; "no" prints nothing.
        if (created.isEmpty()) {
            QVERIFY(ui::testhook::shown().isEmpty());
        } else {
            QCOMPARE(ui::testhook::shown().size(), 1);
            const ui::ShownBox offer = ui::testhook::shown().first();
            // One card gets the singular wording; more cards get the plural with their count.
            QCOMPARE(offer.text, (created.size() == 1 ? QString("Foi criado 1 cartão.")
                                                      : QString("Foram criados %1 cartões.").arg(created.size()))
                                     + "\n\rImprimir as etiquetas dos cartões criados?");
            QCOMPARE(offer.buttons, QMessageBox::Yes | QMessageBox::No);
            // No printed nothing, so the exports folder was never created.
            QVERIFY(!QDir(folder_->file("exports")).exists());
        }
        ui::testhook::clear();
        QVERIFY(child<QPushButton>(f, "Bot_grava")->isEnabled());

        // The same range again adds nothing, offers nothing, and Contar ends in " Ok" again.
        run(f, x, y);
        QCOMPARE(db_->cardsByCode(), expected);
        QVERIFY(ui::testhook::shown().isEmpty());
        QVERIFY(child<QLabel>(f, "Contar")->text().endsWith(" Ok"));
    }

    void buttonDisabledDuringRun()
    {
        auto *f = openUnlocked();
        auto *button = child<QPushButton>(f, "Bot_grava");
        bool sawRun = false, enabledDuringRun = true;
        int beepsDuringRun = 0;
        // Runs while the creation processes events between chunks.
        QTimer::singleShot(0, f, [&] {
            sawRun = true;
            enabledDuringRun = button->isEnabled();
            f->keys().press(button); // a second press must not start a run inside the first
            QTest::mouseClick(button, Qt::LeftButton);
            // Two attempts during the run (the key press and the click) leave exactly one beep
            // recorded.
            beepsDuringRun = ui::testhook::beeps();
        });
        ui::testhook::setNextAnswer(QMessageBox::No);
        run(f, "1", "3");
        QVERIFY(sawRun);
        QVERIFY(!enabledDuringRun);
        QCOMPARE(beepsDuringRun, 1);
        QVERIFY(button->isEnabled());
        QCOMPARE(child<QLabel>(f, "Contar")->text(), QString("3 Ok"));
        // None of the codes 1 to 3 existed, so all three are created.
        QCOMPARE(db_->cards().size(), 3);
    }

    // Yes (the default, so Enter) prints the labels of the cards the run added, and only those,
    // where listings go: here the folder of [impressao] destino.
    void labelsOfTheRun()
    {
        const QString destino = folder_->file(QStringLiteral("impressos"));
        QVERIFY(QDir().mkpath(destino));
        // The settings send printouts to the test's folder and give the shop name that the labels
        // print.
        db_->configure(*folder_, "[impressao]\ndestino=" + destino.toUtf8() + "\n[loja]\nnome=Loja da Praça\n");
        folder_->load();
        db_->addCard("2", "Ana", 50);
        db_->addCard("05", "Rui", 0); // not the batch's spelling of 5: already a card, no label
        auto *f = openUnlocked();
        // With no answer queued, the offer's default Yes applies.
        run(f, "1", "5");
        // Two boxes: the offer, then the report of where the PDF went.
        QCOMPARE(ui::testhook::shown().size(), 2);
        QVERIFY(ui::testhook::shown()[0].text.startsWith("Foram criados 4 cartões."));
        const QStringList pdfs = QDir(destino).entryList({"Etiquetas *.pdf"}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        const QString pdf = QDir(destino).filePath(pdfs.first());
        const ui::ShownBox done = ui::testhook::shown()[1];
        QCOMPARE(done.text, "4 etiquetas impressas em PDF:\n\r" + QDir::toNativeSeparators(pdf));
        QStringList read = testsupport::decodeBarcodes(pdf, 1);
        read.sort();
        // Codes 1 to 5 less the existing 2 give four labels; 5 is included because the existing
        // "05" is a different code.
        QCOMPARE(read, (QStringList{"CODE-128:1", "CODE-128:3", "CODE-128:4", "CODE-128:5"}));
        QVERIFY(testsupport::pdfText(pdf).contains("Loja da Praça"));
    }

    // A long run prints with a progress window; Parar there prints nothing and says so.
    void labelsOfALongRunCanBeStopped_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("stopped") << true;
    }
    void labelsOfALongRunCanBeStopped()
    {
        QFETCH(bool, stop);
        const QString destino = folder_->file(QStringLiteral("impressos"));
        QVERIFY(QDir().mkpath(destino));
        db_->configure(*folder_, "[impressao]\ndestino=" + destino.toUtf8() + "\n");
        folder_->load();
        auto *f = openUnlocked();
        int progressSeen = 0;
        QTimer watcher;
        // The zero-interval timer fires on each pass of the event loop, looking for a visible
        // progress dialog that has passed its first page.
        connect(&watcher, &QTimer::timeout, f, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *p = qobject_cast<QProgressDialog *>(w);
                if (!p || !p->isVisible())
                    continue;
                // Once a page is done: the run has shown its progress.
                if (p->value() <= 0)
                    continue;
                ++progressSeen;
                if (stop)
                    p->cancel();
            }
        });
        watcher.start(0);
        // 600 codes, enough for the printing to show a progress window.
        run(f, "1", "600");
        watcher.stop();
        // All 600 cards are created whether or not the printing is stopped.
        QCOMPARE(db_->cards().size(), 600);
        QVERIFY(progressSeen > 0);
        const QStringList pdfs = QDir(destino).entryList({"*.pdf"}, QDir::Files);
        // Two boxes either way: the offer, then the outcome of the printing.
        QCOMPARE(ui::testhook::shown().size(), 2);
        if (stop) {
            QVERIFY(pdfs.isEmpty());
            QCOMPARE(ui::testhook::shown()[1].text, QString("A impressão das etiquetas foi interrompida: nada foi impresso."));
        } else {
            QCOMPARE(pdfs.size(), 1);
            QVERIFY(ui::testhook::shown()[1].text.startsWith("600 etiquetas impressas em PDF:"));
            // The first item pdfPagesAndSize returns is the page count: 25 pages for 600 labels.
            QCOMPARE(testsupport::pdfPagesAndSize(QDir(destino).filePath(pdfs.first())).first(), QString("25"));
        }
    }

    void closeDuringRunStopsIt()
    {
        auto *f = openUnlocked();
        // Closes the screen at the first point where the run processes events.
        QTimer::singleShot(0, f, [f] { f->close(); });
        run(f, "0", "999999");
        QVERIFY(!f->isVisible());
        const qsizetype made = db_->cards().size();
        QVERIFY(made > 0);
        QVERIFY(made < 1000000);
        // A run that was stopped never reaches the " Ok" ending in Contar.
        QVERIFY(!child<QLabel>(f, "Contar")->text().endsWith(" Ok"));
    }

    // A run of more than a million codes is confirmed first, No by default; a million runs at once.
    void largeRunAsks_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<int>("answer"); // 0: the box's default
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("runs");
        // The end is read with its exponent; Enter takes the default No, so nothing runs.
        QTest::newRow("two billion, Enter") << "1" << "2e9" << 0 << true << false;
        // From 0 to a million is 1,000,001 codes, so the confirmation is asked.
        QTest::newRow("a million and one, No") << "0" << "1e6" << int(QMessageBox::No) << true << false;
        QTest::newRow("a million and one, Yes") << "0" << "1e6" << int(QMessageBox::Yes) << true << true;
        // From 1 to a million is exactly a million codes, which runs without asking.
        QTest::newRow("a million") << "1" << "1e6" << 0 << false << true;
    }
    void largeRunAsks()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, runs);
        auto *f = openUnlocked();
        if (answer)
            ui::testhook::setNextAnswer(QMessageBox::StandardButton(answer));
        // A run that starts is stopped at its first chunk by closing the screen.
        QTimer::singleShot(0, f, [f] { f->close(); });
        run(f, x, y);
        QCOMPARE(ui::testhook::shown().size(), asked ? 1 : 0);
        if (asked) {
            const ui::ShownBox box = ui::testhook::shown().first();
            // The expected text shows the count formatted for the locale, the start as typed and
            // the end as a whole number.
            const qint64 codes = qint64(rt::Val(y)) - qint64(rt::Val(x)) + 1;
            QCOMPARE(box.text, QString("Vai criar cartões para %1 códigos, de %2 a %3.\n\rDeseja continuar?")
                                   .arg(QLocale().toString(codes), x, QString::number(qint64(rt::Val(y)))));
            QCOMPARE(box.title, QString("Mensagem de Confirmação"));
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(db_->cards().size() > 0, runs);
        // A run that never started leaves Contar at "0" and the button enabled.
        if (!runs) {
            QCOMPARE(child<QLabel>(f, "Contar")->text(), QString("0"));
            QVERIFY(child<QPushButton>(f, "Bot_grava")->isEnabled());
        }
    }

    void errors_data()
    {
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("number");
        // Each row ends in an error box with its given number: an unreachable database, or an end
        // too large to use.
        QTest::newRow("database missing") << "3" << false << 3044;
        QTest::newRow("overflow") << "1E10" << true << 6;
    }
    void errors()
    {
        QFETCH(QString, y);
        QFETCH(bool, reachable);
        QFETCH(int, number);
        auto *f = openUnlocked();
        if (!reachable) {
            // Points the database at a missing folder and clears the server address, so neither
            // can be reached.
            startup::geral().CaminhoBase = folder_->file("nowhere/dorvos.dat");
            startup::geral().settings.baseUrl.clear();
        }
        run(f, "1", y);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.title, QString("Mensagem de Erro"));
        // Only the opening lines are compared, since an error detail may follow them.
        QVERIFY2(box.text.startsWith(QString("Erro Nº %1\n\rModulo: Criação de cartões\n\rRotina: Bot_grava").arg(number)),
                 qPrintable(box.text));
        QCOMPARE(child<QLabel>(f, "Contar")->text(), QString("0"));
        QVERIFY(child<QPushButton>(f, "Bot_grava")->isEnabled());
        // When the database could be reached, the error still left no cards behind.
        if (reachable)
            QCOMPARE(db_->cards().size(), 0);
    }

    // The code's hash is in the database: one that cannot be read keeps the panel closed and says why.
    void accessCodeUnreadable()
    {
        startup::geral().CaminhoBase = folder_->file("nowhere/dorvos.dat");
        startup::geral().settings.baseUrl.clear();
        auto *f = open();
        // Five characters do not reach the database, so no box appears.
        QTest::keyClicks(child<QLineEdit>(f, "Text1"), "50381");
        QCOMPARE(ui::testhook::shown().size(), 0); // too short to be any code: the database is not asked
        // The sixth character makes the screen read the stored hash, which fails on the missing
        // database.
        QTest::keyClicks(child<QLineEdit>(f, "Text1"), "7");
        QCOMPARE(ui::testhook::shown().size(), 1);
        QVERIFY2(ui::testhook::shown().first().text.startsWith("Erro Nº 3044\n\rModulo: Criação de cartões\n\rRotina: Text1_Change"),
                 qPrintable(ui::testhook::shown().first().text));
        QVERIFY(!child<QFrame>(f, "SSPanel1")->isEnabled());
    }

    void openedFromTheCounterMenu()
    {
        // The counter's main form, from whose menu the screen is opened.
        auto *main = new counter::DorvosForm(QStringLiteral("150"));
        main->show();
        startup::geral().Operador = QStringLiteral("Super");
        QString opened;
        bool locked = false;
        // The screen opens modally; the callback records its name and whether its panel is closed,
        // then closes it so trigger() returns.
        onNextModal([&](QWidget *modal) {
            opened = modal->objectName();
            locked = !child<QFrame>(modal, "SSPanel1")->isEnabled();
            modal->close();
        });
        main->findChild<QAction *>(QStringLiteral("Manut1(3)"))->trigger();
        QCOMPARE(opened, QString("Cria"));
        QVERIFY(locked);
        delete main;
    }
};

QTEST_MAIN(TstCria)
#include "tst_cria.moc"
