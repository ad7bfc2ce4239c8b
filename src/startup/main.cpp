// The counter program. Its whole command line is the sale's dorvos: the sales suite starts it
// that way, so it takes no options.
#include "counter/dorvos_form.h"
#include "platform/translations.h"
#include "startup/entry.h"
#include "ui_common/form.h"
#include "startup/readyprobe.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Dorvos"));
    translations::installQtPortuguese(app);
    ui::useScreenFont();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    startup::registerScreens();
    QWidget *form = startup::entryRoutine(QDir::currentPath(), words.join(QLatin1Char(' ')));
    if (!form)
        return 1;
    startup::probeReady(form, form->findChild<QWidget *>(QStringLiteral("CódCartão")), true);
    return app.exec();
}
