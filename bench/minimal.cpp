// The yardstick for the counter's start-up: the least a Qt Widgets program does to take a code,
// one line edit shown with the focus in it, timed by the same probe as the counter.
#include "startup/readyprobe.h"

#include <QApplication>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLineEdit box;
    box.setWindowTitle(QStringLiteral("minimal"));
    box.show();
    box.setFocus();
    startup::probeReady(&box, &box, false);
    return app.exec();
}
