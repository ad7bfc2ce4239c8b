#include "settings/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace startup {

namespace {
QString under(QStandardPaths::StandardLocation location)
{
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("dorvos"));
}

const QString kBreak = QStringLiteral("\n\r");
} // namespace

QString desktopStartFolder() { return under(QStandardPaths::GenericConfigLocation); }

QString demoDataFolder() { return under(QStandardPaths::GenericDataLocation); }

QString startFolder()
{
    if (qEnvironmentVariable("DORVOS_DESKTOP") == QLatin1String("1"))
        return desktopStartFolder();
    return QDir::currentPath();
}

QString missingConfigurationAdvice(const QString &folder)
{
    const QString txt = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("dorvos.txt")));
#ifdef Q_OS_WIN
    const QString example = QStringLiteral("\"\\\\servidor\\loja\\dorvos.mdb\"");
#else
    const QString example = QStringLiteral("\"/srv/loja/dorvos.mdb\"");
#endif
    QString text = QStringLiteral("Não existe %1, que indica onde está a base de dados.").arg(txt) + kBreak +
                   QStringLiteral("Crie-o com o caminho da base numa linha, por exemplo:") + kBreak + example + kBreak +
                   QStringLiteral("Uma base nova cria-se depois nessa pasta com: dorvos-admin init");
    if (QDir(folder) == QDir(desktopStartFolder()))
        text += kBreak + QStringLiteral("Para experimentar com dados de demonstração, execute num terminal:") + kBreak +
                QStringLiteral("dorvos-admin setup-demo");
    return text;
}

} // namespace startup
