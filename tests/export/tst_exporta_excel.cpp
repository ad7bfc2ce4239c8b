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
QByteArray unzipEntry(const QString &xlsx, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, entry});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

struct Sheet {
    QMap<QString, QString> cells; // "A1" -> text, for every cell element present
    QSet<QString> notText;        // cells stored as something other than a string
    QMap<int, double> widths;     // column number (from 1) -> width
    bool read = false;
};

Sheet readSheet(const QString &xlsx)
{
    Sheet s;
    QStringList shared;
    QXmlStreamReader ss(unzipEntry(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"t")
            shared << ss.readElementText();
    }
    const QByteArray xml = unzipEntry(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    s.read = !xml.isEmpty();
    QXmlStreamReader x(xml);
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"col") {
            const auto a = x.attributes();
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                s.widths[c] = a.value(QLatin1String("width")).toDouble();
        } else if (x.name() == u"c") {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            s.cells[ref] = QString();
            if (type != u"inlineStr" && type != u"s")
                s.notText << ref;
        } else if (x.name() == u"t" && type == u"inlineStr") {
            s.cells[ref] = x.readElementText();
        } else if (x.name() == u"v" && type == u"s") {
            s.cells[ref] = shared.value(x.readElementText().toInt());
        }
    }
    return s;
}

QStringList refs(const Sheet &s)
{
    QStringList r = s.cells.keys();
    r.sort();
    return r;
}
} // namespace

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

private:
    QString exportsFolder() const { return tmp_.filePath(QStringLiteral("Dorvos")); }
    QTemporaryDir tmp_;
    QList<QUrl> opened_;
    bool openerAnswer_ = true;
};

void TestExportaExcel::initTestCase()
{
    QVERIFY(tmp_.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "unzip is needed");
    ui::testhook::enable();
    exportacao::setOpener([this](const QUrl &url) {
        opened_ << url;
        return openerAnswer_;
    });
}

void TestExportaExcel::init()
{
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
    QCOMPARE(refs(s), (QStringList{"A1", "A2", "A3", "B1", "B2", "C1", "C2", "C3", "D2", "D3"}));
    QCOMPARE(s.cells["A1"], QStringLiteral("Código"));
    QCOMPARE(s.cells["B2"], QStringLiteral("José Conceição Sá"));
    QCOMPARE(s.cells["C2"], QStringLiteral("1,150"));
    QCOMPARE(s.cells["C3"], QStringLiteral("0"));
    QCOMPARE(s.cells["D3"], QStringLiteral("18"));
    QVERIFY(s.notText.isEmpty());
    QCOMPARE(s.widths.keys(), (QList<int>{1, 2, 3, 4}));
    QVERIFY(s.widths[2] > QStringLiteral("José Conceição Sá").size());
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
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), exportsFolder());
    QCOMPARE(readSheet(first).cells["A1"], QStringLiteral("um"));
    QCOMPARE(readSheet(second).cells["A1"], QStringLiteral("dois"));
    QCOMPARE(opened_, (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
}

// No folder for the workbook: a message with the number, nothing opened, nothing left behind.
void TestExportaExcel::writeFailure()
{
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
    QVERIFY2(box.text.endsWith(QStringLiteral("Erro Nº 76")), qPrintable(box.text));

    // A cell the format cannot hold: the half-written workbook is removed.
    outfiles::setExportsFolder(exportsFolder());
    const int before = QDir(exportsFolder()).entryList(QDir::Files).size();
    QVERIFY(exportacao::ExportaExcel(TableGrid(1, {{QString(40000, QLatin1Char('x'))}})).isEmpty());
    QCOMPARE(QDir(exportsFolder()).entryList(QDir::Files).size(), before);
    QVERIFY(ui::testhook::shown().last().text.endsWith(QStringLiteral("Erro Nº 75")));
}

// No program opens the workbook: a message names it and it stays on disk.
void TestExportaExcel::openFailureKeepsWorkbook()
{
    openerAnswer_ = false;
    const QString path = exportacao::ExportaExcel(TableGrid(1, {{"guardado"}}));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readSheet(path).cells["A1"], QStringLiteral("guardado"));
    QCOMPARE(ui::testhook::shown().size(), 1);
    QVERIFY2(ui::testhook::shown().first().text.contains(QDir::toNativeSeparators(path)),
             qPrintable(ui::testhook::shown().first().text));
}

QTEST_MAIN(TestExportaExcel)
#include "tst_exporta_excel.moc"
