#pragma once
// The fixture of the maintenance screen suites (cards, prizes): the suite's database, the screen
// opened as the user sees it, its grid, boxes, labels and buttons by name, clicks on grid rows,
// and the screen reached through the counter's menu.
#include "enginedb.h"
#include "gridclicks.h"
#include "screenhelpers.h"
#include "startfolder.h"

#include "counter/dorvos_form.h"
#include "platform/msgbox.h"
#include "settings/modulo.h"
#include "startup/entry.h"
#include "ui_common/grid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace testsupport {

template <typename Form>
class MaintenanceScreen {
protected:
    std::unique_ptr<EngineDatabase> db_;
    QPointer<Form> form_;

    Form *open()
    {
        form_ = new Form;
        showActive(form_);
        return form_;
    }

    ui::Grid *grid() const { return form_->listagem(); }
    QLineEdit *box(const char *name) const { return child<QLineEdit>(form_, name); }
    QString label(const char *name) const { return child<QLabel>(form_, name)->text(); }
    QPushButton *button(const char *name) const { return child<QPushButton>(form_, name); }
    QString caption() const { return button("Bot_Linha")->text(); }
    void press(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void type(const char *name, const QString &text) const { box(name)->setText(text); }
    void clickRow(int row) const { clickGridRow(grid(), row); }
    void doubleClickRow(int row) const { doubleClickGridRow(grid(), row); }
    void clickRow(int row, bool twice) const
    {
        if (twice)
            doubleClickRow(row);
        else
            clickRow(row);
    }

    // Rows of the seeded screen (three lines, 8 filler rows) that hold no line, clicked once or
    // twice: the columns "row" and "twice".
    static void outsideRows()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("twice");
        QTest::newRow("heading") << 0 << false;
        QTest::newRow("filler row") << 5 << false;
        QTest::newRow("last filler row") << 11 << false;
        QTest::newRow("heading, double click") << 0 << true;
        QTest::newRow("filler row, double click") << 5 << true;
    }

    // The one box shown is the wait message of a locking conflict.
    static void verifyWaitMessage()
    {
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, QStringLiteral("Outro utilizador está a utilizar os mesmo registos.\n\r"
                                            "Aguarde uns segundos, e tente a operação novamente"));
        QCOMPARE(shown.title, QStringLiteral("Mensagem do control de utilizadores"));
        QCOMPARE(shown.icon, QMessageBox::Information);
    }

    QStringList line(int row) const
    {
        QStringList cells;
        for (int c = 0; c < grid()->cols(); ++c)
            cells << grid()->text(row, c);
        return cells;
    }

    // Before each test: boxes recorded and answered, the module values on the suite's database,
    // both tables empty.
    void resetForTest() const
    {
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
        db_->useInGeral();
        db_->clear();
    }
    // After each test: the screen and every other window gone, the locale back to C.
    void closeScreen()
    {
        delete form_;
        QLocale::setDefault(QLocale::c());
        closeAllWindows();
    }

    // Starts the counter on the suite's database, logs the supervisor in and opens the screen
    // through the menu item action; whileUp runs on the screen while it is up, then the screen
    // is left with sair. False when the counter did not start.
    bool throughCounterMenu(const char *action, std::function<void(Form *)> whileUp) const
    {
        StartFolder start;
        db_->configure(start);
        startup::registerScreens();
        QPointer<counter::DorvosForm> counterForm = startup::entryRoutine(start.path(), QStringLiteral("150"));
        if (!counterForm)
            return false;
        startup::geral().Operador = QStringLiteral("Super");
        QTimer::singleShot(0, [whileUp] {
            auto *screen = qobject_cast<Form *>(QApplication::activeModalWidget());
            if (!screen) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *m = qobject_cast<Form *>(w); m && m->isVisible())
                        screen = m;
            }
            if (!screen)
                return;
            whileUp(screen);
            QTest::mouseClick(screen->template findChild<QPushButton *>(QStringLiteral("sair")), Qt::LeftButton);
        });
        child<QAction>(counterForm, action)->trigger();
        delete counterForm;
        return true;
    }
};

} // namespace testsupport
