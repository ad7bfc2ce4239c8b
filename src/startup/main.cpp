// The counter program. Its whole command line is the sale's dorvos: the sales suite starts it
// that way, so it takes no options. The one exception is a lone --version, a word the sales suite
// never sends; it is answered before Qt starts, so it needs no display.
#include "counter/dorvos_form.h"
#include "platform/translations.h"
#include "startup/entry.h"
#include "settings/folders.h"
#include "ui_common/form.h"
#include "startup/readyprobe.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("dorvos " DORVOS_VERSION "\n", stdout);
        return 0;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Dorvos"));
    translations::installQtPortuguese(app);
    ui::useScreenFont();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    startup::registerScreens();
    QWidget *form = startup::entryRoutine(startup::startFolder(), words.join(QLatin1Char(' ')));
    if (!form)
        return 1;
    startup::probeReady(form, form->findChild<QWidget *>(QStringLiteral("CódCartão")), true);
    return app.exec();
}
