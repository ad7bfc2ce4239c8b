#pragma once
// A temporary start folder: dorvos.txt (and optionally dorvos.ini) that the program reads.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class StartFolder {
public:
    StartFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const;
    void write(const QString &name, const QByteArray &content) const;
    // dorvos.txt naming a file "dorvos.txt"-style beside it: base.mdb through base.txt.
    QString writeDorvosTxt(const QString &baseName = QStringLiteral("dorvos.dat")) const;
    void writeIni(const QByteArray &content) const { write(QStringLiteral("dorvos.ini"), content); }
    // Reads dorvos.txt / dorvos.ini into the module values, with the hand-off file inside this folder.
    void load() const;
    QString handoffFile() const { return file(QStringLiteral("INFDORVO.TMP")); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
