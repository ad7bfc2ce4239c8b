/*
 * Screen-suite helpers for showing windows, starting the counter, reaching modal dialogs and
 * removing windows. Each one waits through the event loop rather than for a fixed delay.
 */
#include "screenhelpers.h"

#include "counter/dorvos_form.h"
#include "startup/entry.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace testsupport {

void showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the screen %s is not active", qPrintable(window->objectName()));
}

QPointer<counter::DorvosForm> startCounter(const QString &folder, const QString &commandLine)
{
    QPointer<counter::DorvosForm> form = startup::entryRoutine(folder, commandLine);
    if (!form)
        qFatal("no main screen");
    QApplication::setActiveWindow(form);
    if (!QTest::qWaitFor([&form] { return !form || form->isActiveWindow(); }, 2000))
        qWarning("the counter did not become the active window");
    return form;
}

void onNextModal(std::function<void(QWidget *)> fn)
{
    // Re-posts itself on each pass of the event loop until a modal widget is active, then calls fn
    // once.
    QTimer::singleShot(0, [fn] {
        if (QWidget *modal = QApplication::activeModalWidget())
            fn(modal);
        else
            onNextModal(fn);
    });
}

void closeAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->deleteLater();
    // deleteLater only queues the deletion; sending the deferred deletes now removes the windows
    // before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsupport
