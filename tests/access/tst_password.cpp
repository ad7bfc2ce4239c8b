// The password screen: the access level and the dorvos it hands to the counter.
#include "access/password_form.h"
#include "data/definicoes.h"
#include "enginedb.h"
#include "platform/msgbox.h"
#include "screenhelpers.h"
#include "settings/modulo.h"
#include "ui_common/focus.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using testsupport::child;

// Drives the password form with keystrokes and clicks and checks two results: the access level
// left in startup::geral().Operador, and the text the form passes to its callback. Each test opens
// a fresh form through open(), whose callback records the call in handed_ and handedCalled_. init
// resets the global settings, the message hook and the test database before every test or data
// row, so no level, secret or message carries over. The password may come from the database, from
// an older dorvos.ini key kept in the settings, or from neither; the data rows cover these cases.
class TstPassword : public QObject {
    Q_OBJECT
    QString handed_;
    // Tells a test whether the form called back at all, since handed_ alone cannot tell a call
    // with empty text from no call.
    bool handedCalled_ = false;
    // Owns the form under test; cleanup() and the next open() delete it.
    std::unique_ptr<acesso::PasswordForm> form_;
    // The test database, opened once in initTestCase and emptied in init.
    std::unique_ptr<testsupport::EngineDatabase> db_;

    // Builds and shows a new form whose callback stores what it is handed, and returns a pointer
    // that stays valid until form_ is reset.
    acesso::PasswordForm *open()
    {
        // Cleared before the form exists, so only this form's callback can set it.
        handedCalled_ = false;
        // Assigning form_ deletes any form an earlier open() made.
        form_ = std::make_unique<acesso::PasswordForm>([this](const QString &t) {
            handedCalled_ = true;
            handed_ = t;
        });
        testsupport::showActive(form_.get());
        return form_.get();
    }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
        // Reads settings from a folder that does not exist, so no dorvos.ini value applies unless
        // a test sets one itself.
        startup::geral().settings = startup::loadSettings(QDir::tempPath() + "/no-such-folder");
        db_->clear();
        // Points the global state at the emptied test database, where the password hash is looked
        // up.
        db_->useInGeral();
    }
    void cleanup() { form_.reset(); }

    // Checks the form before any input: the password field has focus and masks with '#', the
    // amount field shows 0 and is disabled, OK(1) is disabled, and OK(0) reads Sair with S as its
    // mnemonic.
    void initialState()
    {
        auto *f = open();
        QCOMPARE(f->windowTitle(), QString("Administrador do sistema"));
        auto *pw = child<QLineEdit>(f, "Password");
        QVERIFY(pw->hasFocus());
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        QCOMPARE(QChar(pw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pw)), QChar('#'));
        QCOMPARE(child<QLineEdit>(f, "Text1")->text(), QString("0"));
        QVERIFY(!child<QLineEdit>(f, "Text1")->isEnabled());
        QVERIFY(!child<QPushButton>(f, "OK(1)")->isEnabled());
        QCOMPARE(child<QPushButton>(f, "OK(0)")->text(), QString("&Sair"));
    }

    // Only the exact text 742059 gives "Super"; spaces before or after it are not trimmed, and
    // leaving the field by Tab checks it just as Enter does.
    void check_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("operador");
        QTest::newRow("right, Enter") << "742059" << true << "Super";
        QTest::newRow("right, Tab") << "742059" << false << "Super";
        QTest::newRow("wrong, Tab") << "742058" << false << "";
        QTest::newRow("empty, Enter") << "" << true << "";
        QTest::newRow("trailing space") << "742059 " << true << "";
        QTest::newRow("leading space") << " 742059" << false << "";
    }
    void check()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, operador);
        startup::geral().Operador = "Super"; // an earlier level is replaced either way
        auto *f = open();
        auto *pw = child<QLineEdit>(f, "Password");
        QTest::keyClicks(pw, typed);
        // Either key leaves the password field, and that is what runs the check.
        QTest::keyClick(pw, byEnter ? Qt::Key_Return : Qt::Key_Tab);
        QCOMPARE(startup::geral().Operador, operador);
        auto *text1 = child<QLineEdit>(f, "Text1");
        // Right or wrong, the check enables the amount field and OK(1) and moves focus there with
        // its 0 selected, so typing replaces it.
        QVERIFY(text1->isEnabled());
        QVERIFY(child<QPushButton>(f, "OK(1)")->isEnabled());
        QVERIFY(text1->hasFocus());
        QCOMPARE(text1->selectedText(), QString("0"));
        QCOMPARE(ui::backgroundColour(text1), QColor(192, 192, 0));
        QVERIFY(f->isVisible());
        // A wrong or empty password keeps the form open and shows no message box.
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    // The hash is read from the shared database at every check; dorvos.ini's older key counts only
    // while the database has none; a database that cannot be read lets nobody in.
    void passwordSources_data()
    {
        QTest::addColumn<QString>("inDatabase"); // set with the data operation; empty: none
        QTest::addColumn<QString>("inIni");      // [acesso] palavra_chave of an older version
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("operador");
        QTest::newRow("own password") << "Loja-nova 1" << "" << "Loja-nova 1" << "Super";
        QTest::newRow("factory one no longer") << "Loja-nova 1" << "" << "742059" << "";
        QTest::newRow("dorvos.ini's while none in the database") << "" << "Antiga-99" << "Antiga-99" << "Super";
        QTest::newRow("factory not back beside dorvos.ini's") << "" << "Antiga-99" << "742059" << "";
        QTest::newRow("dorvos.ini's ignored once in the database") << "Loja-nova 1" << "Antiga-99" << "Antiga-99" << "";
        QTest::newRow("a damaged key accepts nothing") << "" << "not-a-hash" << "742059" << "";
    }
    void passwordSources()
    {
        QFETCH(QString, inDatabase);
        QFETCH(QString, inIni);
        QFETCH(QString, typed);
        QFETCH(QString, operador);
        // Rows with an empty inDatabase store nothing, so the database has no hash of its own.
        if (!inDatabase.isEmpty())
            data::definirSegredo(db_->location(), data::Segredo::PalavraChave, inDatabase);
        if (!inIni.isEmpty()) {
            auto &ini = startup::geral().settings.iniPassword;
            ini.present = true;
            ini.line = 2;
            // The "not-a-hash" row stores QString() in place of a hash, and the row expects even
            // the factory password to be refused.
            ini.hash = inIni == QLatin1String("not-a-hash") ? QString() : startup::hashSecret(inIni);
        }
        auto *f = open();
        QTest::keyClicks(child<QLineEdit>(f, "Password"), typed);
        QTest::keyClick(child<QLineEdit>(f, "Password"), Qt::Key_Return);
        QCOMPARE(startup::geral().Operador, operador);
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    // Clearing the base URL and pointing CaminhoBase into a missing folder leaves no database to
    // read: the right password is refused and exactly one "Erro Nº" message is shown.
    void unreadableDatabaseLetsNobodyIn()
    {
        startup::geral().settings.baseUrl.clear();
        startup::geral().CaminhoBase = QDir::tempPath() + "/no-such-folder/dorvos.dat";
        auto *f = open();
        QTest::keyClicks(child<QLineEdit>(f, "Password"), "742059");
        QTest::keyClick(child<QLineEdit>(f, "Password"), Qt::Key_Return);
        QCOMPARE(startup::geral().Operador, QString());
        QCOMPARE(ui::testhook::shown().size(), 1);
        QVERIFY2(ui::testhook::shown().first().text.startsWith("Erro Nº "), qPrintable(ui::testhook::shown().first().text));
    }

    // After the right password, "150" replaces the selected 0; OK(1) passes "150" to the callback
    // and hides the form, and the level stays "Super".
    void okHandsTheDorvos()
    {
        auto *f = open();
        QSignalSpy destroyed(f, &QObject::destroyed);
        QTest::keyClicks(child<QLineEdit>(f, "Password"), "742059");
        QTest::keyClick(child<QLineEdit>(f, "Password"), Qt::Key_Return);
        QTest::keyClicks(child<QLineEdit>(f, "Text1"), "150");
        child<QPushButton>(f, "OK(1)")->click();
        QVERIFY(handedCalled_);
        QCOMPARE(handed_, QString("150"));
        QVERIFY(!f->isVisible());
        QCOMPARE(startup::geral().Operador, QString("Super"));
    }

    // Sair leaves the password field, so the check runs on the empty password and clears the
    // earlier level; the callback is never called.
    void sairRunsTheCheckWhenLeavingThePassword()
    {
        startup::geral().Operador = "Super";
        auto *f = open();
        QTest::mouseClick(child<QPushButton>(f, "OK(0)"), Qt::LeftButton);
        QVERIFY(!f->isVisible());
        QVERIFY(!handedCalled_);
        QCOMPARE(startup::geral().Operador, QString());
    }
};

QTEST_MAIN(TstPassword)
#include "tst_password.moc"
