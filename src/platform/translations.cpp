#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace translations {

bool installQtPortuguese(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // Qt looks in the translator installed last first: the European catalogue goes in last, so
    // its texts win where both have one. qtbase is only published for Brazil; the standard
    // buttons read the same ("Sim", "Não", "OK", "Cancelar").
    for (const auto &[name, locale] : {std::pair{"qtbase", QLocale(QLocale::Portuguese, QLocale::Brazil)},
                                       std::pair{"qtbase", QLocale(QLocale::Portuguese, QLocale::Portugal)},
                                       std::pair{"qt", QLocale(QLocale::Portuguese, QLocale::Portugal)}}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(locale, QString::fromLatin1(name), QStringLiteral("_"), folder)
            && app.installTranslator(translator)) {
            any = true;
        } else {
            delete translator;
        }
    }
    return any;
}

} // namespace translations
