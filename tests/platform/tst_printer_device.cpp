// The real printer object on PDF, read back with poppler's pdftotext, and the print job runner's
// choice of printer and its messages.
#include "cards/impressao_cartoes.h"
#include "platform/msgbox.h"
#include "platform/outfiles.h"
#include "platform/printer_device.h"
#include "settings/modulo.h"
#include "tablegrid.h"
#include "ui_common/printjob.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TableGrid;

namespace {
// 4.2 mm of margin, in points.
constexpr double kMarginPt = 4.2 / 25.4 * 72;

// Runs a tool and returns its standard output. A timeout after 30 s or a non-zero exit returns a
// bracketed text with the tool's stderr instead, so the checks that follow fail and print it.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &file)
{
    // -layout keeps each table row on one line, and simplified() collapses runs of spaces, so
    // expectations are written with single spaces, as in "C00001 Cliente Açoriano 1 1,234,567".
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}).simplified();
}

struct Word {
    // -1 marks a word that was not found; checks such as number.xMax > 0 depend on it.
    double xMin = -1, xMax = -1;
};
// The first word equal to text, with its box in points from the page's left edge.
Word wordBox(const QString &file, const QString &text)
{
    // -bbox writes every word as an HTML element with its box in points.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Static, so the pattern is compiled once for all calls. It captures xMin, xMax and the word
    // text, and expects the attributes in that order.
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The first match in page order wins, so a common word such as "1" resolves to its
        // earliest occurrence.
        if (m.captured(3) == text)
            return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return {};
}

TableGrid cardGrid(int n)
{
    // The header row is what shows on each page as the "Código Nome Dorvos" line.
    QList<QStringList> rows{{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"), QStringLiteral("ID")}};
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Cliente Açoriano %1").arg(i),
                     QString::number(i == 1 ? 1234567 : i), QString::number(i)});
    rows.append({QString(), QString(), QString(), QString()});
    return TableGrid(4, rows);
}

void printCards(printing::Printer &p, int n)
{
    // The shop name is padded to 40 characters; pdfText's simplified() removes the trailing
    // spaces. The total goes in as ready-made text and must appear exactly as given.
    cards::ImprimeCartoes(p, cardGrid(n), 2, QStringLiteral("Loja Central").leftJustified(40),
                          QStringLiteral("1,238,981"));
}
} // namespace

class TestPrinterDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoPageListingAsPdf();
    void noPrinterWritesPdfsAndSaysWhere();
    void failuresAreShown_data();
    void failuresAreShown();
    void printTarget();

private:
    QTemporaryDir tmp_;
};

void TestPrinterDevice::initTestCase()
{
    // The C locale groups with ',', matching the expected "1,234,567".
    QLocale::setDefault(QLocale::c());
    QVERIFY(tmp_.isValid());
    // Stops at once with a clear reason when poppler-utils is missing, instead of every check
    // failing on "<pdftotext failed>".
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils) is needed");
    // Message boxes are recorded so the tests can read them back through testhook::shown.
    ui::testhook::enable();
}

void TestPrinterDevice::init()
{
    // Each test starts with no recorded boxes and no configured destination, which printTarget
    // would otherwise pick up.
    ui::testhook::clear();
    startup::geral().settings.printDestination.clear();
}

// 70 cards: page 1 ends with the note, page 2 holds the rest, the totals and the closing line;
// each page is a PDF of its own, in Arial (or its stand-in), and the balance ends at 11000 twips.
void TestPrinterDevice::twoPageListingAsPdf()
{
    const QString folder = tmp_.filePath(QStringLiteral("two"));
    QStringList files;
    {
        // The inner block lets the printer go before its files are counted and read.
        printing::PagePrinter p(QStringLiteral("Listagem de cartões"), folder, true);
        // scaleWidth is in twips, 20 to a point: 595 x 20 - 2 x 11.9 x 20 is about 11424, and it
        // must match within 5.
        QVERIFY2(qAbs(p.scaleWidth() - (595 * 20 - 2 * kMarginPt * 20)) < 5, qPrintable(QString::number(p.scaleWidth())));
        printCards(p, 70);
        files = p.files();
    }
    // 70 cards take two pages, each its own file, and the folder must hold nothing else.
    QCOMPARE(files.size(), 2);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

    const QString one = pdfText(files[0]);
    const QString two = pdfText(files[1]);
    for (const char *expected : {"Loja Central", "Listagem de cartões - Ordeneda por: Nome", "Código Nome Dorvos"}) {
        QVERIFY2(one.contains(QString::fromUtf8(expected)), qPrintable(one));
        QVERIFY2(two.contains(QString::fromUtf8(expected)), qPrintable(two));
    }
    QVERIFY(one.contains(QStringLiteral("Página Nº 1")));
    QVERIFY(one.contains(QStringLiteral("C00001 Cliente Açoriano 1 1,234,567")));
    QVERIFY(one.contains(QStringLiteral("Continua na próxima página")));
    QVERIFY(!one.contains(QStringLiteral("Totais:")));
    QVERIFY(two.contains(QStringLiteral("Página Nº 2")));
    QVERIFY(two.contains(QStringLiteral("C00070 Cliente Açoriano 70 70")));
    QVERIFY(two.contains(QStringLiteral("Totais: 1,238,981")));
    QVERIFY(two.contains(QStringLiteral("Fim da listagem de cartões")));
    QVERIFY(!two.contains(QStringLiteral("Continua")));

    const Word balance = wordBox(files[0], QStringLiteral("1,234,567"));
    // The balance column ends 11000 twips past the margin, at about 11.9 + 550 = 561.9 pt; the
    // tolerance of 20 twips is 1 pt.
    QVERIFY2(qAbs((balance.xMax - kMarginPt) * 20 - 11000) < 20, qPrintable(QString::number(balance.xMax)));
    // On A4 the page number stays inside the title box (its right side at the page width less 400).
    const double boxRightPt = kMarginPt + (595 * 20 - 2 * kMarginPt * 20 - 400) / 20;
    for (const QString &file : files) {
        const Word number = wordBox(file, file == files[0] ? QStringLiteral("1") : QStringLiteral("2"));
        QVERIFY2(number.xMax > 0 && number.xMax < boxRightPt, qPrintable(QString::number(number.xMax)));
        // "Página" must start beyond 9000 twips, that is, past 11.9 + 450 = 461.9 pt.
        QVERIFY2(wordBox(file, QStringLiteral("Página")).xMin > kMarginPt + 9000 / 20.0, qPrintable(file));
    }
    const Word code = wordBox(files[0], QStringLiteral("C00001"));
    // The code column starts 500 twips, 25 pt, after the margin.
    QVERIFY2(qAbs((code.xMin - kMarginPt) * 20 - 500) < 20, qPrintable(QString::number(code.xMin)));

    const QString fonts = run(QStringLiteral("pdffonts"), {files[0]});
    // Either Arial or LiberationSans is accepted as the embedded font.
    QVERIFY2(fonts.contains(QStringLiteral("Arial")) || fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
}

// Without a printer the pages go to the exports folder (made when missing) and a message names
// every file.
void TestPrinterDevice::noPrinterWritesPdfsAndSaysWhere()
{
    // Neither level of this folder exists yet.
    const QString folder = tmp_.filePath(QStringLiteral("exports/new"));
    const bool done = ui::imprime(nullptr, QStringLiteral("Listagem de cartões"), {folder, true},
                                  [](printing::Printer &p) { printCards(p, 70); });
    QVERIFY(done);
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // Exactly one Information box must be shown, and it names each PDF by its native path.
    QCOMPARE(ui::testhook::shown().size(), 1);
    const ui::ShownBox box = ui::testhook::shown().first();
    QCOMPARE(box.icon, QMessageBox::Information);
    for (const QString &f : files)
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(QDir(folder).filePath(f))), qPrintable(box.text));
}

void TestPrinterDevice::failuresAreShown_data()
{
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<int>("pagesKept");
    QTest::addColumn<QString>("number");
    QTest::newRow("destination folder missing") << true << 0 << "Erro Nº 76";
    QTest::newRow("job fails on page 2") << false << 1 << "Erro Nº 6";
}

// A failure is named in a message; finished pages stay, the page being drawn is abandoned.
void TestPrinterDevice::failuresAreShown()
{
    QFETCH(bool, missingFolder);
    QFETCH(int, pagesKept);
    QFETCH(QString, number);
    // Each row gets its own folder, named after its bool, so leftovers from one row cannot affect
    // the other.
    const QString folder = tmp_.filePath(QStringLiteral("fail-%1").arg(missingFolder));
    // Only the page-failure row creates the folder; the other row leaves it missing.
    if (!missingFolder)
        QVERIFY(QDir().mkpath(folder));
    const bool done = ui::imprime(nullptr, QStringLiteral("Listagem"), {folder, false}, [](printing::Printer &p) {
        p.print(QStringLiteral("página um"));
        // endDoc finishes page one before page two is started and an Overflow is raised in the
        // middle of it.
        p.endDoc();
        p.print(QStringLiteral("página dois"));
        rt::raise(rt::Overflow);
    });
    QVERIFY(!done);
    // 0 files when the folder is missing; 1 when the job fails on page 2, since only page one was
    // finished.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), pagesKept);
    QCOMPARE(ui::testhook::shown().size(), 1);
    const ui::ShownBox box = ui::testhook::shown().first();
    QCOMPARE(box.title, QStringLiteral("Mensagem de Erro"));
    QVERIFY2(box.text.endsWith(number), qPrintable(box.text));
    if (missingFolder)
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(folder)), qPrintable(box.text));
}

void TestPrinterDevice::printTarget()
{
    // A configured destination takes precedence, and the target is then not marked noPrinter.
    startup::geral().settings.printDestination = QStringLiteral("/srv/listagens");
    QCOMPARE(ui::printTarget().pdfFolder, QStringLiteral("/srv/listagens"));
    QVERIFY(!ui::printTarget().noPrinter);

    startup::geral().settings.printDestination.clear();
    // The no-printer branch can only be checked on a machine without a default printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    outfiles::setExportsFolder(tmp_.filePath(QStringLiteral("exports")));
    const ui::PrintTarget t = ui::printTarget();
    // Cleared before the comparisons, since a failing QCOMPARE returns at once and would leave the
    // override in place for later tests.
    outfiles::setExportsFolder({});
    QCOMPARE(t.pdfFolder, tmp_.filePath(QStringLiteral("exports")));
    QVERIFY(t.noPrinter);
}

QTEST_MAIN(TestPrinterDevice)
#include "tst_printer_device.moc"
