#include "startup/entry.h"

#include "access/cria.h"
#include "access/password_form.h"
#include "cards/manutcar.h"
#include "counter/dorvos_form.h"
#include "data/database.h"
#include "reports/relatorio_ficheiros.h"
#include "prizes/criapremios.h"
#include "platform/runtime.h"
#include "settings/folders.h"
#include "settings/modulo.h"
#include "platform/msgbox.h"

#include <QDir>
#include <QFileInfo>

namespace startup {

void registerScreens()
{
    counter::registerPasswordScreen(&acesso::openPasswordScreen);
    counter::registerMaintenanceScreen(0, [](QWidget *p) { return new prizes::CriaPremios(p); });
    counter::registerMaintenanceScreen(1, [](QWidget *p) { return new cards::Manutcar(p); });
    counter::registerMaintenanceScreen(3, [](QWidget *p) { return new acesso::Cria(p); });
    // The report asks its period in its own dialog and ends there: no screen stays open.
    counter::registerMaintenanceScreen(5, [](QWidget *p) -> QDialog * {
        relatorios::RelatorioPorPeriodo(data::currentLocation(), p);
        return nullptr;
    });
}

namespace {
void failed(int number, const QString &detail)
{
    QString text = QStringLiteral("Problemas na iniciação (MAIN). Código:") + QString::number(number);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\r") + detail;
    ui::msgBox(nullptr, text, QStringLiteral("Dorvomax - Main"));
}
// What dorvos.ini says that is not used is shown before the counter opens, never dropped silently.
void warnAboutSettings()
{
    const QList<SettingsNotice> problems = geral().settings.problems();
    if (problems.isEmpty())
        return;
    QStringList lines{QStringLiteral("Há valores em dorvos.ini que não foram usados:")};
    for (const SettingsNotice &n : problems)
        lines << n.describe();
    lines << QStringLiteral("Corrija o ficheiro (dorvos-admin check mostra o mesmo) e volte a abrir o programa.");
    ui::msgBox(nullptr, lines.join(QStringLiteral("\n\r")), QStringLiteral("Dorvomax - Main"), QMessageBox::Warning);
}
} // namespace

counter::DorvosForm *entryRoutine(const QString &folder, const QString &commandLine)
{
    try {
        loadConfiguration(folder);
        warnAboutSettings();
        auto *form = new counter::DorvosForm(commandLine);
        form->show();
        return form;
    } catch (const SettingsError &e) {
        failed(e.number(), e.description());
    } catch (const rt::RuntimeError &e) {
        // A first start: the number alone does not tell a new user what is missing.
        const bool noConfiguration = e.number() == rt::FileNotFound &&
                                     !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("dorvos.txt")));
        failed(e.number(), noConfiguration ? missingConfigurationAdvice(folder) : QString());
    }
    return nullptr;
}

} // namespace startup
