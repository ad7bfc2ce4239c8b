// The counter screen: load, focus, keys, menus and the password screen it opens.
#include "access/password_form.h"
#include "counter/dorvos_form.h"
#include "data/database.h"
#include "data/schema.h"
#include "platform/msgbox.h"
#include "screenhelpers.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"
#include "ui_common/focus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using testsupport::StartFolder;
using testsupport::child;
using testsupport::onNextModal;

class TstCounterScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<StartFolder> folder_;
    // QPointer becomes null when the form destroys itself (Escape, or no dorvos from the password
    // screen), so cleanup's delete is harmless and tests can check !form_.
    QPointer<counter::DorvosForm> form_;

    counter::DorvosForm *start(const QString &commandLine)
    {
        // The screen may end while it starts (no dorvos from the password screen).
        form_ = testsupport::startCounter(folder_->path(), commandLine);
        return form_;
    }

private slots:
    void initTestCase() { startup::registerScreens(); }
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        // Clears the shared startup state, such as the Operador that nonNumericSaleAsksThePassword
        // sets to Super.
        startup::geral() = {};
        // Each test gets a fresh start folder holding its own dorvos text file.
        folder_ = std::make_unique<StartFolder>();
        folder_->writeDorvosTxt();
    }
    void cleanup()
    {
        delete form_;
        testsupport::closeAllWindows();
    }

    void load_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("caption");
        // With no argument the dorvos label shows 0.
        QTest::newRow("no argument") << "" << "0";
        QTest::newRow("150") << "150" << "150";
    }
    void load()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, caption);
        auto *form = start(commandLine);
        QCOMPARE(form->windowTitle(), QString("Quorvex - Gestão de Dorvos V.5.3"));
        QCOMPARE(child<QLabel>(form, "Dorvos")->text(), caption);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Por favor, o seu cartão de dorvos!"));
        auto *code = child<QLineEdit>(form, "CódCartão");
        QTRY_VERIFY(code->hasFocus());
        // The box that has the focus is painted with the highlight colour (192, 192, 0).
        QCOMPARE(ui::backgroundColour(code), QColor(192, 192, 0));
        QCOMPARE(ui::testhook::shown().size(), 0);
        // The redemption panel waits below what the window shows.
        auto *p1 = child<QWidget>(form, "Painel1");
        auto *p2 = child<QWidget>(form, "Painel2");
        QCOMPARE(p1->geometry(), ui::twipsRect(60, 60, 7335, 2235));
        QCOMPARE(p2->geometry(), ui::twipsRect(60, 2370, 7335, 2235));
        // Panel 2 starts at or below the bottom of the central widget, so it is out of view.
        QVERIFY(p2->y() >= form->centralWidget()->height());
        // The form's keys have no default or cancel button; Escape reaches the code box as a key
        // of its own (see escapeEndsTheProgram).
        QCOMPARE(form->keys().defaultButton(), nullptr);
        QCOMPARE(form->keys().cancelButton(), nullptr);
    }

    void highlightAndSelectAll()
    {
        auto *form = start("150");
        auto *code = child<QLineEdit>(form, "CódCartão");
        auto *nome = child<QLineEdit>(form, "Nome");
        QTRY_VERIFY(code->hasFocus());
        nome->setText("Maria");
        QTest::keyClick(code, Qt::Key_Tab);
        QVERIFY(nome->hasFocus());
        // Tabbing into the name box highlights it and selects all of its text.
        QCOMPARE(ui::backgroundColour(nome), QColor(192, 192, 0));
        QCOMPARE(nome->selectedText(), QString("Maria"));
        QTest::keyClick(nome, Qt::Key_J);
        // The typed key replaces the selection; keyClick sends no Shift, so the letter is lower
        // case.
        QCOMPARE(nome->text(), QString("j"));
        // Tab from the name box leads back to the code box, never to the buttons.
        code->setText("12345");
        QTest::keyClick(nome, Qt::Key_Tab);
        QVERIFY(code->hasFocus());
        QCOMPARE(ui::backgroundColour(nome), QColor(255, 255, 255));
        QCOMPARE(ui::backgroundColour(code), QColor(192, 192, 0));
        QCOMPARE(code->selectedText(), QString("12345"));
        // A click selects the whole text too.
        QTest::mouseClick(nome, Qt::LeftButton, {}, QPoint(3, nome->height() / 2));
        QTRY_COMPARE(nome->selectedText(), QString("j"));
    }

    void escapeEndsTheProgram()
    {
        auto *form = start("150");
        QSignalSpy destroyed(form, &QObject::destroyed);
        auto *code = child<QLineEdit>(form, "CódCartão");
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClick(code, Qt::Key_Escape);
        // The form is destroyed later, through the event loop, so the count is polled.
        QTRY_COMPARE(destroyed.count(), 1);
    }

    void nonNumericSaleAsksThePassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stays");
        // With nothing typed, OK(0) is pressed without a password and the counter screen closes.
        QTest::newRow("no dorvos given: the program ends") << QString() << false;
        QTest::newRow("OK with 150") << "150" << true;
    }
    void nonNumericSaleAsksThePassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stays);
        // The password's hash is read from the database.
        data::initDatabase(data::sqliteLocation(folder_->file("dorvos.mdb")));
        bool sawPassword = false;
        onNextModal([&](QWidget *modal) {
            sawPassword = modal->objectName() == "Password";
            if (typed.isEmpty()) {
                child<QPushButton>(modal, "OK(0)")->click();
                return;
            }
            // The modal is made active so the simulated keys reach it.
            QApplication::setActiveWindow(modal);
            QVERIFY(QTest::qWaitForWindowActive(modal));
            auto *pw = child<QLineEdit>(modal, "Password");
            QTest::keyClicks(pw, "742059");
            QTest::keyClick(pw, Qt::Key_Return);
            auto *text1 = child<QLineEdit>(modal, "Text1");
            QTest::keyClicks(text1, typed);
            child<QPushButton>(modal, "OK(1)")->click();
        });
        // A non-numeric sale argument makes the counter screen ask for the password.
        start("abc");
        QTRY_VERIFY(sawPassword);
        if (stays) {
            QTRY_COMPARE(child<QLabel>(form_, "Dorvos")->text(), QString("150"));
            QCOMPARE(startup::geral().Operador, QString("Super"));
            // After a short wait the form must still be open, not closed by anything queued after
            // the password screen.
            QTest::qWait(20);
            QVERIFY(form_);
            QVERIFY(form_->isVisible());
        } else {
            QTRY_VERIFY(!form_);
        }
    }

    void maintenanceMenuOnlyForSuper_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Super") << "Super" << true;
        QTest::newRow("nobody") << "" << false;
        // The operator check is case-sensitive, so "super" is refused.
        QTest::newRow("super in lower case") << "super" << false;
    }
    void maintenanceMenuOnlyForSuper()
    {
        QFETCH(QString, operador);
        QFETCH(bool, opens);
        QList<int> opened;
        for (int index : {0, 1, 3, 5})
            counter::registerMaintenanceScreen(index, [&opened, index](QWidget *parent) {
                opened << index;
                auto *d = new QDialog(parent);
                QTimer::singleShot(0, d, &QDialog::accept);
                return d;
            });
        auto *form = start("150");
        startup::geral().Operador = operador;
        // Items 2 and 4 have no registered screen, which is why they are missing from the expected
        // list even for Super.
        for (int i : {0, 1, 2, 3, 4, 5})
            child<QAction>(form, qPrintable(QString("Manut1(%1)").arg(i)))->trigger();
        const QList<int> expected = opens ? QList<int>{0, 1, 3, 5} : QList<int>{};
        QCOMPARE(opened, expected);
        // Neither a refused operator nor an unregistered item shows a message.
        QCOMPARE(ui::testhook::shown().size(), 0);
        // Unregisters the screens, whose lambdas hold a reference to the local list opened, so
        // later tests cannot reach it.
        for (int index : {0, 1, 3, 5})
            counter::registerMaintenanceScreen(index, nullptr);
    }

    void loginMenuIsModeless()
    {
        auto *form = start("150");
        child<QAction>(form, "manu0")->trigger();
        QWidget *pw = nullptr;
        // The password screen is found among the visible top-level windows by its object name.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "Password" && w->isVisible())
                pw = w;
        QVERIFY(pw);
        QVERIFY(!pw->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

QTEST_MAIN(TstCounterScreen)
#include "tst_counter_screen.moc"
