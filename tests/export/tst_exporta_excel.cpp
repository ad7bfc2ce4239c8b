// The spreadsheet export, read back from the .xlsx (a zip: the worksheet's XML through unzip).
#include "export/exporta_excel.h"
#include "platform/msgbox.h"
#include "platform/outfiles.h"
#include "tablegrid.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using testsupport::TableGrid;

namespace {
// unzip -p writes the entry's bytes to stdout; a run longer than 30 s or a nonzero exit, such as a
// missing archive or entry, yields an empty array, which the XML readers below see as an empty
// document.
QByteArray unzipEntry(const QString &xlsx, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, entry});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Result of readSheet; when read is false the worksheet XML came back empty and the maps hold
// nothing.
struct Sheet {
    QMap<QString, QString> cells; // "A1" -> text (a number's value as written), for every cell element present
    QSet<QString> notText;        // cells stored as something other than a string
    QMap<QString, QString> formats; // number cells -> their number format
    QMap<int, double> widths;     // column number (from 1) -> width
    bool read = false;
};

// The number format of each cell style, by its index (built-in formats by their number).
QList<QString> styleFormats(const QString &xlsx)
{
    // Only built-in ids 0 to 4 are known; any other built-in id maps to an empty string.
    const QMap<int, QString> builtIn{{0, QStringLiteral("General")}, {1, QStringLiteral("0")},
                                     {2, QStringLiteral("0.00")}, {3, QStringLiteral("#,##0")},
                                     {4, QStringLiteral("#,##0.00")}};
    QMap<int, QString> custom;
    QList<QString> styles;
    bool inCellXfs = false;
    QXmlStreamReader x(unzipEntry(xlsx, QStringLiteral("xl/styles.xml")));
    while (!x.atEnd()) {
        x.readNext();
        // Custom formats are gathered wherever numFmt appears; they are complete before the xf
        // entries are read because styles.xml places numFmts ahead of cellXfs.
        if (x.isStartElement() && x.name() == u"numFmt")
            custom[x.attributes().value(QLatin1String("numFmtId")).toInt()] =
                x.attributes().value(QLatin1String("formatCode")).toString();
        else if (x.name() == u"cellXfs")
            inCellXfs = x.isStartElement();
        else if (inCellXfs && x.isStartElement() && x.name() == u"xf") {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            // A custom format overrides a built-in one with the same id; for example, an xf with
            // numFmtId 3 and no custom 3 gives "#,##0".
            styles << custom.value(id, builtIn.value(id));
        }
    }
    return styles;
}

Sheet readSheet(const QString &xlsx)
{
    Sheet s;
    const QList<QString> styles = styleFormats(xlsx);
    QStringList shared;
    // The t texts are gathered in file order, so a v value inside an s cell indexes this list; a
    // workbook without sharedStrings.xml gives an empty list.
    QXmlStreamReader ss(unzipEntry(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"t")
            shared << ss.readElementText();
    }
    const QByteArray xml = unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    s.read = !xml.isEmpty();
    QXmlStreamReader x(xml);
    // ref and type persist from the latest c start element to the t and v elements nested inside
    // it.
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"col") {
            const auto a = x.attributes();
            // min and max are inclusive, so min 2 and max 3 sets widths[2] and widths[3] to the
            // same width.
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                s.widths[c] = a.value(QLatin1String("width")).toDouble();
        } else if (x.name() == u"c") {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            // Each c element registers its ref even when it carries no value, so refs lists
            // written but empty cells too.
            s.cells[ref] = QString();
            // Any other t value, including its absence for a plain number, counts as non-text; a
            // missing s attribute resolves to style 0.
            if (type != u"inlineStr" && type != u"s") {
                s.notText << ref;
                s.formats[ref] = styles.value(x.attributes().value(QLatin1String("s")).toInt());
            }
        } else if (x.name() == u"t" && type == u"inlineStr") {
            s.cells[ref] = x.readElementText();
        } else if (x.name() == u"v" && type == u"s") {
            // An index beyond the shared list gives an empty string.
            s.cells[ref] = shared.value(x.readElementText().toInt());
        } else if (x.name() == u"v") {
            s.cells[ref] = x.readElementText();
        }
    }
    return s;
}

// Plain string order, so "A10" would sort before "A2"; the grids here stay within single-digit
// rows.
QStringList refs(const Sheet &s)
{
    QStringList r = s.cells.keys();
    r.sort();
    return r;
}
} // namespace

// Each test exports a grid, checks the opener calls and the message boxes, then reads the workbook
// back through readSheet.
class TestExportaExcel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cellsAndWidths();
    void headerOnly();
    void twoPressesTwoWorkbooks();
    void writeFailure();
    void openFailureKeepsWorkbook();
    void numbersWhereTheScreenShowsThem_data();
    void numbersWhereTheScreenShowsThem();
    void desktopOpenerExitStatus_data();
    void desktopOpenerExitStatus();

private:
    QString exportsFolder() const { return tmp_.filePath(QStringLiteral("Dorvos")); }
    QTemporaryDir tmp_;
    QList<QUrl> opened_;
    // What the recording opener reports to the export; init resets it to success.
    bool openerAnswer_ = true;
};

void TestExportaExcel::initTestCase()
{
    QVERIFY(tmp_.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "unzip is needed");
    ui::testhook::enable();
    // Every test gets this recording opener, so no real program is started;
    // desktopOpenerExitStatus replaces it for one call and reinstalls it.
    exportacao::setOpener([this](const QUrl &url) {
        opened_ << url;
        return openerAnswer_;
    });
}

void TestExportaExcel::init()
{
    // Resets the recorded boxes, URLs and opener answer, and points exports back at the temporary
    // folder, which writeFailure changes.
    ui::testhook::clear();
    opened_.clear();
    openerAnswer_ = true;
    outfiles::setExportsFolder(exportsFolder());
}

void TestExportaExcel::cleanupTestCase()
{
    exportacao::setOpener({});
    outfiles::setExportsFolder({});
}

// 3 x 4 grid: A1 to D3 and nothing else; every cell a string as shown (numbers too, accents
// kept); empty cells not written; every column sized to its longest text, the id column too.
void TestExportaExcel::cellsAndWidths()
{
    const TableGrid g(4, {{"Código", "Nome", "Dorvos", ""},
                          {"5601", "José Conceição Sá", "1,150", "17"},
                          {"5602", "", "0", "18"}});
    const QString path = exportacao::ExportaExcel(g);
    QVERIFY(!path.isEmpty());
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(ui::testhook::shown().isEmpty());

    const Sheet s = readSheet(path);
    QVERIFY(s.read);
    // Ten refs out of twelve cells: the empty D1 and B3 are not written.
    QCOMPARE(refs(s), (QStringList{"A1", "A2", "A3", "B1", "B2", "C1", "C2", "C3", "D2", "D3"}));
    QCOMPARE(s.cells["A1"], QStringLiteral("Código"));
    QCOMPARE(s.cells["B2"], QStringLiteral("José Conceição Sá"));
    QCOMPARE(s.cells["C2"], QStringLiteral("1,150"));
    QCOMPARE(s.cells["C3"], QStringLiteral("0"));
    QCOMPARE(s.cells["D3"], QStringLiteral("18"));
    // No number formats are passed here, so "1,150" and "17" stay strings.
    QVERIFY(s.notText.isEmpty());
    QCOMPARE(s.widths.keys(), (QList<int>{1, 2, 3, 4}));
    // "José Conceição Sá" has 17 characters, and the column must be wider than that.
    QVERIFY(s.widths[2] > QStringLiteral("José Conceição Sá").size());
    // Widths follow the longest text: column 2 the name, column 1 six characters as in "Código",
    // column 4 two digits as in "17".
    QVERIFY(s.widths[2] > s.widths[1] && s.widths[1] > s.widths[4]);
    QVERIFY(s.widths[4] >= 2);
}

void TestExportaExcel::headerOnly()
{
    const TableGrid g(4, {{"Descrição", "Dorvos", "Saídas", "Movimento"}});
    const Sheet s = readSheet(exportacao::ExportaExcel(g));
    QCOMPARE(refs(s), (QStringList{"A1", "B1", "C1", "D1"}));
    QCOMPARE(s.cells["C1"], QStringLiteral("Saídas"));
}

// Each press is a new workbook beside the earlier ones, each opened.
void TestExportaExcel::twoPressesTwoWorkbooks()
{
    const QString first = exportacao::ExportaExcel(TableGrid(1, {{"um"}}));
    const QString second = exportacao::ExportaExcel(TableGrid(1, {{"dois"}}));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Two presses give two distinct names in the same exports folder.
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), exportsFolder());
    QCOMPARE(readSheet(first).cells["A1"], QStringLiteral("um"));
    QCOMPARE(readSheet(second).cells["A1"], QStringLiteral("dois"));
    QCOMPARE(opened_, (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
}

// No folder for the workbook: a message with the number, nothing opened, nothing left behind.
void TestExportaExcel::writeFailure()
{
    // A regular file stands where the exports folder's parent should be, so that folder cannot be
    // created.
    const QString blocker = tmp_.filePath(QStringLiteral("a-file"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    outfiles::setExportsFolder(blocker + QStringLiteral("/Dorvos"));

    QVERIFY(exportacao::ExportaExcel(TableGrid(1, {{"x"}})).isEmpty());
    QVERIFY(opened_.isEmpty());
    QCOMPARE(ui::testhook::shown().size(), 1);
    const ui::ShownBox box = ui::testhook::shown().first();
    QCOMPARE(box.title, QStringLiteral("Mensagem de Erro"));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(blocker)), qPrintable(box.text));
    // The message ends with error number 76 for this failure.
    QVERIFY2(box.text.endsWith(QStringLiteral("Erro Nº 76")), qPrintable(box.text));

    // A cell the format cannot hold: the half-written workbook is removed.
    outfiles::setExportsFolder(exportsFolder());
    const int before = QDir(exportsFolder()).entryList(QDir::Files).size();
    // 40000 characters exceed the 32767 characters an xlsx cell can hold.
    QVERIFY(exportacao::ExportaExcel(TableGrid(1, {{QString(40000, QLatin1Char('x'))}})).isEmpty());
    // An unchanged file count shows the partial workbook was removed.
    QCOMPARE(QDir(exportsFolder()).entryList(QDir::Files).size(), before);
    QVERIFY(ui::testhook::shown().last().text.endsWith(QStringLiteral("Erro Nº 75")));
}

// No program opens the workbook: a message names it and it stays on disk.
void TestExportaExcel::openFailureKeepsWorkbook()
{
    // The recording opener now reports that nothing opened the file.
    openerAnswer_ = false;
    const QString path = exportacao::ExportaExcel(TableGrid(1, {{"guardado"}}));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readSheet(path).cells["A1"], QStringLiteral("guardado"));
    QCOMPARE(ui::testhook::shown().size(), 1);
    QVERIFY2(ui::testhook::shown().first().text.contains(QDir::toNativeSeparators(path)),
             qPrintable(ui::testhook::shown().first().text));
}

void TestExportaExcel::numbersWhereTheScreenShowsThem_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("movement");
    // Each row writes 1150 and 1200000.5 in that locale's own way: comma grouping, no grouping and
    // space grouping, or dot grouping.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,150" << "1,200,000.50";
    QTest::newRow("Portuguese") << QLocale(QLocale::Portuguese, QLocale::Portugal) << "1150" << "1 200 000,50";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.150" << "1.200.000,50";
}

// The numeric columns hold numbers with their format, read in the screen's locale; headings,
// codes, names and anything that is no number stay text exactly as shown.
void TestExportaExcel::numbersWhereTheScreenShowsThem()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, balance);
    QFETCH(QString, movement);
    QLocale::setDefault(locale);
    // Row 3 puts non-numbers in the numeric columns; row 4 builds "0.00" or "0,00" from the
    // locale's decimal point.
    const TableGrid g(5, {{"Código", "Nome", "Dorvos", "Movimento", ""},
                          {"007", "0042", balance, movement, "17"},
                          {"5602", "Ana", "12abc", " ", "18"},
                          {"5603", "Rui", "-5", "0" + locale.decimalPoint() + "00", ""}});
    // The format map's keys count columns from 0, so 2 is the third column, C, and 3 is the
    // fourth, D.
    const QString path = exportacao::ExportaExcel(g, nullptr, {{2, "0"}, {3, "#,##0.00"}});
    // Restored right after the export, so the reading and later tests run in the C locale.
    QLocale::setDefault(QLocale::c());
    const Sheet s = readSheet(path);
    QVERIFY(s.read);
    // Only the parsed values in C and D are numbers; "12abc", " ", the codes and the last column
    // stay strings, and the empty E4 is absent.
    QCOMPARE(s.notText, (QSet<QString>{"C2", "D2", "C4", "D4"}));
    QCOMPARE(s.cells["C2"], QStringLiteral("1150"));
    QCOMPARE(s.formats["C2"], QStringLiteral("0"));
    QCOMPARE(s.cells["D2"].toDouble(), 1200000.5);
    QCOMPARE(s.formats["D2"], QStringLiteral("#,##0.00"));
    QCOMPARE(s.cells["C4"], QStringLiteral("-5"));
    // "0.00" is written as the number 0.
    QCOMPARE(s.cells["D4"], QStringLiteral("0"));
    QCOMPARE(s.cells["A2"], QStringLiteral("007"));
    QCOMPARE(s.cells["B2"], QStringLiteral("0042"));
    QCOMPARE(s.cells["E2"], QStringLiteral("17"));
    QCOMPARE(s.cells["C1"], QStringLiteral("Dorvos"));
    QCOMPARE(s.cells["C3"], QStringLiteral("12abc"));
    QCOMPARE(s.cells["D3"], QStringLiteral(" "));
}

void TestExportaExcel::desktopOpenerExitStatus_data()
{
    QTest::addColumn<QByteArray>("script"); // the desktop's opener; empty: there is none
    QTest::addColumn<bool>("told");
    QTest::newRow("a program took it") << QByteArray("exit 0") << false;
    QTest::newRow("no program for the type") << QByteArray("exit 3") << true;
    QTest::newRow("the program failed") << QByteArray("exit 4") << true;
    QTest::newRow("no opener at all") << QByteArray() << true;
}

// Without a spreadsheet program the desktop's opener still starts, and fails afterwards: its exit
// status is read, and the message says where the workbook is.
void TestExportaExcel::desktopOpenerExitStatus()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("xdg-open is the opener on Linux desktops");
#else
    QFETCH(QByteArray, script);
    QFETCH(bool, told);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString ran = bin.filePath(QStringLiteral("ran"));
    if (!script.isEmpty()) {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The fake opener writes its first argument into ran, then exits as the row's script says.
        opener.write("#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(ran) + "'\n" + script + "\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temporary folder, so with no script no xdg-open can be found.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // An empty opener makes the export use the desktop's opener found on PATH.
    exportacao::setOpener({});
    const QString workbook = exportacao::ExportaExcel(TableGrid(1, {{"guardado"}}));
    // PATH is restored once the export returns, so the opener must have been started within the
    // call.
    qputenv("PATH", path);
    exportacao::setOpener([this](const QUrl &url) {
        opened_ << url;
        return openerAnswer_;
    });
    QVERIFY(QFileInfo::exists(workbook));
    if (!script.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ran), 10000);
    if (told) {
        // The message comes after the opener exits, hence the waiting compare.
        QTRY_COMPARE_WITH_TIMEOUT(ui::testhook::shown().size(), 1, 10000);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.text, "A folha de cálculo foi gravada em\n\r" + QDir::toNativeSeparators(workbook) +
                               "\n\rmas nenhum programa de folhas de cálculo a abriu.");
    } else {
        // Its end is seen within an event or two of the file being written.
        QTest::qWait(500);
        QVERIFY(ui::testhook::shown().isEmpty());
    }
    if (!script.isEmpty()) {
        QFile f(ran);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The opener got the workbook's path as its argument.
        QCOMPARE(QString::fromLocal8Bit(f.readAll()).trimmed(), workbook);
    }
#endif
}

QTEST_MAIN(TestExportaExcel)
#include "tst_exporta_excel.moc"
