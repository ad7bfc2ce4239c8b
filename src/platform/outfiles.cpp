/*
 * Finds the exports folder and creates output files under names that are not yet taken. An
 * override set through setExportsFolder replaces the default folder, which is "Dorvos" under
 * Documents, or under the home folder when no Documents path exists. createNewFile reserves a name
 * by creating the file exclusively, and returns its path for the caller to fill.
 */
#include "platform/outfiles.h"

#include "platform/runtime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace outfiles {

namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString exportsFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Dorvos"));
}

void setExportsFolder(const QString &folder) { folderOverride() = folder; }

QString createNewFile(const QString &folder, const QString &stem, const QString &suffix,
                      bool createFolder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // The folder is created only on request, and it must be a directory either way.
    if (createFolder && !QDir().mkpath(folder))
        rt::raise(rt::PathNotFound, QStringLiteral("Não foi possível criar a pasta %1").arg(shown));
    if (!QFileInfo(folder).isDir())
        rt::raise(rt::PathNotFound, QStringLiteral("A pasta %1 não existe").arg(shown));
    const QDir dir(folder);
    for (int n = 1; n < 10000; ++n) {
        // Tries "stem.pdf", then "stem (2).pdf", "stem (3).pdf" and so on, up to number 9999.
        const QString name = n == 1 ? stem + suffix : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        QFile file(dir.filePath(name));
        // NewOnly fails when the name exists, so two presses never share a file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        // A failed open where the file is still absent is not a name clash, so the error is raised
        // at once instead of trying the next number.
        if (!file.exists())
            rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível criar %1: %2")
                                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
    rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível criar um ficheiro novo em %1").arg(shown));
}

QString timestamp()
{
    // The time has no colons, so it can be used in a Windows file name.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
}

} // namespace outfiles
