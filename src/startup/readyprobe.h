#pragma once
// Start-up measurement for the benchmarks. Only with DORVOS_READY_PROBE set in the environment:
// once the window is on screen, active, with the keyboard focus in `box` (and, when asked, the
// program owning a non-empty clipboard), prints "ready <steady clock ns> <peak RSS kB>" and ends
// the event loop. Header-only, so that the benchmark's minimal Qt program is timed the same way.
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace startup {

inline void probeReady(QWidget *window, QWidget *box, bool clipboard)
{
    if (!qEnvironmentVariableIsSet("DORVOS_READY_PROBE") || !window || !box)
        return;
    auto *timer = new QTimer(window);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, window, [window, box, clipboard, timer, asked = false]() mutable {
        const QWindow *handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return;
        if (!window->isActiveWindow()) {
            // With no window manager nothing activates a new window: ask once, as one would on mapping it.
            if (!asked)
                window->activateWindow();
            asked = true;
            return;
        }
        if (QApplication::focusWidget() != box)
            return;
        if (clipboard && (!QGuiApplication::clipboard()->ownsClipboard() || QGuiApplication::clipboard()->text().isEmpty()))
            return;
        timer->stop();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("ready %lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()), usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    timer->start();
}

} // namespace startup
