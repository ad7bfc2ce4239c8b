#pragma once
// What the screen suites share: controls found by their exact names, windows shown and made
// active, the counter started as the sales suite starts it, modal screens driven while they are
// up, and the windows a test leaves behind closed.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace counter { class DorvosForm; }

namespace testsupport {

// The child of w of class T named name (the exact name, accents included); a missing one ends
// the suite, as no test can go on without it.
template <typename T>
T *child(QWidget *w, const char *name)
{
    auto *c = w->findChild<T *>(QString::fromUtf8(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Shows window and makes it the active one, warning when it does not become active.
void showActive(QWidget *window);

// Starts the counter in folder with commandLine as its whole command line, and waits for it to
// become the active window (or to end while it starts, as it does when the password screen
// hands it no dorvos).
QPointer<counter::DorvosForm> startCounter(const QString &folder, const QString &commandLine);

// Runs fn on the next modal screen once it is up (the caller then blocks in its exec()).
void onNextModal(std::function<void(QWidget *)> fn);

// Deletes every top-level window still there, at once.
void closeAllWindows();

} // namespace testsupport
