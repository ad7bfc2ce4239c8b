#pragma once
// What the listing suites of the maintenance screens share: the printout goes as PDF files to a
// scratch folder and is read back with pdftotext; the spreadsheet export goes to another, and
// the workbooks handed to the system's spreadsheet program are noted instead of opened.
#include "enginedb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace testsupport {

class ListingSuite {
protected:
    std::unique_ptr<EngineDatabase> db_;
    QTemporaryDir tmp_;
    QList<QUrl> opened_; // the workbooks handed over, in order

    // Once the database is there: workbooks go to exportsFolder() and are noted in opened_.
    void catchExports();
    void releaseExports();
    QString exportsFolder() const { return tmp_.filePath(QStringLiteral("exports")); }

    // Before each test: boxes recorded, nothing opened yet, an empty PDF folder that the printer
    // writes to, the module values on the suite's database with the shop "Loja do Largo", both
    // tables empty. False when the PDF folder could not be made.
    bool startTest();

    QString pdfFolder() const { return tmp_.filePath(QStringLiteral("pdf")); }
    // The text of every PDF printed, by file name, each on one line (runs of blanks made one).
    QStringList pdfs() const;
    // The first sheet of a workbook as XML; none when it cannot be read.
    static std::optional<QString> sheetXml(const QString &workbook);
};

} // namespace testsupport
