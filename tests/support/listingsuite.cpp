/*
 * Routes a listing suite's output into its scratch folder and reads it back. catchExports swaps
 * the workbook opener for one that only records URLs, and sends exports to exportsFolder();
 * releaseExports undoes both. startTest empties the PDF folder and rebuilds the module values on
 * the suite's database before each test. pdfs() and sheetXml() read the results through the
 * external pdftotext and unzip tools.
 */
#include "listingsuite.h"

#include "export/exporta_excel.h"
#include "platform/msgbox.h"
#include "platform/outfiles.h"
#include "settings/modulo.h"

#include <QDir>
#include <QProcess>

namespace testsupport {

namespace {
// Returns the tool's standard output. A run that does not finish within 30 seconds, or that exits
// nonzero, gives a marker text naming the program instead.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

void ListingSuite::catchExports()
{
    exportacao::setOpener([this](const QUrl &url) {
        opened_ << url;
        return true;
    });
    outfiles::setExportsFolder(exportsFolder());
}

void ListingSuite::releaseExports()
{
    exportacao::setOpener({});
    outfiles::setExportsFolder({});
}

bool ListingSuite::startTest()
{
    ui::testhook::enable();
    ui::testhook::clear();
    opened_.clear();
    QDir(pdfFolder()).removeRecursively();
    const bool made = QDir().mkpath(pdfFolder());
    // The module values are reset before the database, shop and print destination are set, so
    // nothing from an earlier test carries over.
    startup::geral() = {};
    db_->useInGeral();
    startup::geral().NomeLoja = startup::fixedShopName(QStringLiteral("Loja do Largo"));
    startup::geral().settings.printDestination = pdfFolder();
    db_->clear();
    return made;
}

QStringList ListingSuite::pdfs() const
{
    QStringList out;
    // Files are taken in name order, and each text has its whitespace runs made single spaces, so
    // a page's layout compares as one line.
    for (const QString &f : QDir(pdfFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        out << run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QDir(pdfFolder()).filePath(f), QStringLiteral("-")})
                   .simplified();
    return out;
}

std::optional<QString> ListingSuite::sheetXml(const QString &workbook)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
    if (!p.waitForFinished(30000))
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
