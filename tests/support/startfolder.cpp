/*
 * Builds the start folder the program reads. dorvos.txt holds the quoted CP1252 path of a base
 * file, ending in CRLF. load() reads the configuration from the folder and then points the
 * hand-off file into it.
 */
#include "startfolder.h"

#include "platform/seqfile.h"
#include "settings/modulo.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace testsupport {

StartFolder::StartFolder() { QVERIFY2(dir_.isValid(), "temporary folder"); }

QString StartFolder::file(const QString &name) const { return QDir(dir_.path()).filePath(name); }

void StartFolder::write(const QString &name, const QByteArray &content) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(f.fileName()));
    f.write(content);
}

QString StartFolder::writeDorvosTxt(const QString &baseName) const
{
    const QString base = file(baseName);
    write(QStringLiteral("dorvos.txt"), "\"" + seqfile::encodeCp1252(base) + "\"\r\n");
    return base;
}

void StartFolder::load() const
{
    startup::loadConfiguration(path());
    // Set after loading, so it replaces whatever the configuration named.
    startup::geral().settings.handoffFile = handoffFile();
}

} // namespace testsupport
