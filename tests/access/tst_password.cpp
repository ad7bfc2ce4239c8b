// The password screen: the access level and the dorvos it hands to the counter.
#include "access/password_form.h"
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

class TstPassword : public QObject {
    Q_OBJECT
    QString handed_;
    bool handedCalled_ = false;
    std::unique_ptr<acesso::PasswordForm> form_;

    acesso::PasswordForm *open()
    {
        handedCalled_ = false;
        form_ = std::make_unique<acesso::PasswordForm>([this](const QString &t) {
            handedCalled_ = true;
            handed_ = t;
        });
        testsupport::showActive(form_.get());
        return form_.get();
    }

private slots:
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
        startup::geral().settings = startup::loadSettings(QDir::tempPath() + "/no-such-folder");
    }
    void cleanup() { form_.reset(); }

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
        QTest::keyClick(pw, byEnter ? Qt::Key_Return : Qt::Key_Tab);
        QCOMPARE(startup::geral().Operador, operador);
        auto *text1 = child<QLineEdit>(f, "Text1");
        QVERIFY(text1->isEnabled());
        QVERIFY(child<QPushButton>(f, "OK(1)")->isEnabled());
        QVERIFY(text1->hasFocus());
        QCOMPARE(text1->selectedText(), QString("0"));
        QCOMPARE(ui::backgroundColour(text1), QColor(192, 192, 0));
        QVERIFY(f->isVisible());
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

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
