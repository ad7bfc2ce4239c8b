// Card labels: the settings that lay them out, and sheets read back by a real barcode decoder.
#include "barcodes.h"
#include "startfolder.h"

#include "labels/codigo_barras.h"
#include "labels/definicoes.h"
#include "labels/folha.h"
#include "platform/runtime.h"

#include <QTemporaryDir>
#include <QtTest>

using testsupport::StartFolder;

namespace {
// The shop name has an accented letter and an ampersand, and readBack finds it in the PDF text, so
// both must reach the page intact.
const QString kLoja = QStringLiteral("Drogaria Sá & Filhos");

// Each call loads settings from its own fresh StartFolder, so no row sees another row's file. An
// empty ini skips writeIni altogether, which is how the defaults row is made.
etiquetas::Definicoes definicoes(const QByteArray &ini)
{
    StartFolder folder;
    if (!ini.isEmpty())
        folder.writeIni("[etiquetas]\n" + ini);
    return etiquetas::carregarDefinicoes(folder.path());
}

// The label at slot of a page, in mm.
QRectF etiqueta(const etiquetas::Definicoes &d, int slot)
{
    // Slots run across and then down. With the default 3 columns, slot 23 is column 2 of row 7,
    // the last label on an A4 page of 3x8.
    const int col = slot % d.colunas, row = slot / d.colunas;
    // The rectangle is given to decodeBarcodes, so only this one label's area of the page is
    // rasterised and read.
    return {d.x(col), d.y(row), d.largura, d.altura};
}
} // namespace

class TstEtiquetas : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

private slots:
    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("error"); // a part of the message; empty: accepted
        QTest::addColumn<QString>("grid");  // colunas x linhas, label size, page, symbology, first label's corner
        // 3 labels of 70 mm fill A4's 210 mm exactly, so x(0) is 0. 8 rows of 37 mm make 296 of
        // 297 mm, and the expected y(0) of 0.5 is half the 1 mm left over.
        QTest::newRow("defaults") << QByteArray() << "" << "3x8 70x37 210x297 code128 at 0,0.5";
        // When the page is the label's own size, the grid is a single label and its corner is 0,0.
        QTest::newRow("label printer: one label filling the page")
            << QByteArray("pagina=62x29\nsimbologia=EAN-13\n") << "" << "1x1 62x29 62x29 ean13 at 0,0";
        // Width is 2 x 64.5 + 2.5 + 7 = 138.5 mm, inside A5's 148; height is 5 x 38.1 + 5 = 195.5
        // mm, inside 210. "64,5" must be read as 64.5.
        QTest::newRow("own grid, comma decimals, margins")
            << QByteArray("pagina=A5\ncolunas=2\nlinhas=5\nlargura=64,5\naltura=38.1\nmargem_esquerda=7\nmargem_superior=5\n"
                          "espaco_horizontal=2.5\n")
            << "" << "2x5 64.5x38.1 148x210 code128 at 7,5";
        // The expected grid is the same as the row above, so mixed-case names, quoted values and
        // lines starting with ';' or '#' must not change what is loaded.
        QTest::newRow("read as dorvos.ini is: names in any case, quotes, comments")
            << QByteArray("; folha da loja\nPAGINA = \"A5\"\nColunas=2\nlinhas=5\nLargura=64,5\naltura=38.1\n"
                          "# margens\nmargem_esquerda=7\nmargem_superior=5\n")
            << "" << "2x5 64.5x38.1 148x210 code128 at 7,5";
        // From here on, a row only needs its text to appear somewhere inside the error's
        // description.
        QTest::newRow("symbology unknown") << QByteArray("simbologia=qr\n") << "etiquetas/simbologia: «qr» (code128 ou ean13)"
                                           << "";
        QTest::newRow("page unknown") << QByteArray("pagina=B7\n") << "etiquetas/pagina: «B7»" << "";
        QTest::newRow("not a number") << QByteArray("largura=setenta\n") << "etiquetas/largura: «setenta»" << "";
        // The message states the accepted range, 1 to 100, so 0 is refused rather than giving an
        // empty page.
        QTest::newRow("zero rows") << QByteArray("linhas=0\n") << "etiquetas/linhas: «0» (um número inteiro de 1 a 100)"
                                   << "";
        QTest::newRow("negative gap") << QByteArray("espaco_vertical=-1\n") << "etiquetas/espaco_vertical" << "";
        // 4 x 70 = 280 mm against A4's 210 mm, and the message gives both figures.
        QTest::newRow("too wide for the page")
            << QByteArray("colunas=4\n") << "4 colunas de 70 mm (com espaços e margem) ocupam 280 mm, e a página A4 tem 210 mm de largura"
            << "";
        // The default grid fits only with no top margin: 8 x 37 + 5 = 301 mm, which is more than
        // 297.
        QTest::newRow("margin pushes the grid off the page")
            << QByteArray("margem_superior=5\n") << "8 linhas de 37 mm (com espaços e margem) ocupam 301 mm" << "";
        // Only the height changes from the defaults, to 17 mm, with a 4 mm inner margin; that
        // combination must be refused.
        QTest::newRow("too small inside the inner margin")
            << QByteArray("altura=17\nmargem_interior=4\n") << "pequenas demais" << "";
    }
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, error);
        QFETCH(QString, grid);
        try {
            const etiquetas::Definicoes d = definicoes(ini);
            // A row that expects an error must end up in the catch below, never here.
            QVERIFY2(error.isEmpty(), "accepted a value that cannot be used");
            // QString::arg prints the doubles as the table writes them, for example 64.5 and 0.5,
            // so one string comparison checks every field.
            const QString got = QStringLiteral("%1x%2 %3x%4 %5x%6 %7 at %8,%9")
                                    .arg(d.colunas)
                                    .arg(d.linhas)
                                    .arg(d.largura)
                                    .arg(d.altura)
                                    .arg(d.pagina.width())
                                    .arg(d.pagina.height())
                                    .arg(d.simbologia == etiquetas::Simbologia::Ean13 ? "ean13" : "code128")
                                    .arg(d.x(0))
                                    .arg(d.y(0));
            QCOMPARE(got, grid);
        } catch (const rt::RuntimeError &e) {
            // A row that expects success fails here and shows the unexpected description.
            QVERIFY2(!error.isEmpty(), qPrintable(e.description()));
            // Every settings error carries number 75 and names dorvos.ini, so the user knows which
            // file to correct.
            QCOMPARE(e.number(), 75);
            QVERIFY2(e.description().contains(error), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QLatin1String("dorvos.ini")), qPrintable(e.description()));
        }
    }

    void eanCheckDigit()
    {
        // EAN-13 weights the digits 1,3,1,3 and so on. For 590123412345 the odd places give 17 and
        // the even places 22 x 3 = 66; 83 needs 7 to reach 90.
        QCOMPARE(etiquetas::digitoControloEan13(QStringLiteral("590123412345")), 7);
        QCOMPARE(etiquetas::digitoControloEan13(QStringLiteral("400638133393")), 1);
        // With a sum of 0, 10 - 0 would be 10; the check digit must come back as 0.
        QCOMPARE(etiquetas::digitoControloEan13(QStringLiteral("000000000000")), 0);
    }

    // A sheet with the code among others, written to PDF; the code's label alone, rasterised,
    // must give back exactly the expected symbol, and the page shows its digits and the shop.
    void readBack_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("slot");        // where on the page it is printed
        QTest::addColumn<QString>("expected"); // zbarimg's "TYPE:data"
        QTest::newRow("leading zeros") << QByteArray() << "000123" << 0 << "CODE-128:000123";
        QTest::newRow("1 digit") << QByteArray() << "7" << 2 << "CODE-128:7";
        QTest::newRow("13 digits") << QByteArray() << "1234567890123" << 23 << "CODE-128:1234567890123";
        QTest::newRow("odd length, batch code") << QByteArray() << "100001" << 13 << "CODE-128:100001";
        QTest::newRow("letters and a dash") << QByteArray() << "AB-12" << 4 << "CODE-128:AB-12";
        // The 12 given digits get their check digit 7 added, as in eanCheckDigit, and the decoder
        // reports all 13.
        QTest::newRow("EAN-13 from 12 digits") << QByteArray("simbologia=ean13\n") << "590123412345" << 7
                                               << "EAN-13:5901234123457";
        QTest::newRow("EAN-13 from 12 digits, leading zeros") << QByteArray("simbologia=ean13\n") << "000000000017" << 22
                                                              << "EAN-13:0000000000178";
        QTest::newRow("EAN-13, 13 digits with their check digit") << QByteArray("simbologia=ean13\n") << "4006381333931"
                                                                  << 5 << "EAN-13:4006381333931";
        // Six digits cannot form an EAN-13, so the label falls back to Code 128 even though EAN-13
        // was asked for.
        QTest::newRow("EAN-13 asked, 6 digits stay Code 128") << QByteArray("simbologia=ean13\n") << "100001" << 1
                                                              << "CODE-128:100001";
        // The check digit for 400638133393 is 1, not 2, so this code is printed as Code 128 with
        // its digits unchanged.
        QTest::newRow("EAN-13 asked, wrong check digit stays Code 128")
            << QByteArray("simbologia=ean13\n") << "4006381333932" << 1 << "CODE-128:4006381333932";
        QTest::newRow("label printer 62x29") << QByteArray("pagina=62x29\n") << "1234567890123" << 0
                                             << "CODE-128:1234567890123";
        // 4 x 48.5 = 194 mm and 10 x 25.4 = 254 mm fit A4. Slot 39 is the 40th and last label of
        // the first page.
        QTest::newRow("small labels, 4 x 10 on A4")
            << QByteArray("colunas=4\nlinhas=10\nlargura=48.5\naltura=25.4\nmargem_interior=2\n") << "0000000000001" << 39
            << "CODE-128:0000000000001";
    }
    void readBack()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, code);
        QFETCH(int, slot);
        QFETCH(QString, expected);
        const etiquetas::Definicoes d = definicoes(ini);
        QStringList codes;
        // Filler codes from 900000 take the slots before the code, and 999999 follows it, so the
        // label has neighbours on both sides wherever the grid allows.
        for (int i = 0; i < slot; ++i)
            codes << QString::number(900000 + i);
        codes << code << QStringLiteral("999999");
        // Each row writes its own PDF, named after its data tag, in the shared temporary folder.
        const QString pdf = tmp_.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        const etiquetas::Resultado r = etiquetas::escrevePdf(pdf, d, kLoja, codes);
        // Every code must be printed and none refused, or the slot positions would no longer match
        // the list.
        QCOMPARE(r.impressas, codes.size());
        QVERIFY(r.recusados.isEmpty());

        // Pages count from 1: with 24 labels a page, slot 23 is on page 1 and slot 24 would start
        // page 2.
        const int page = slot / d.porPagina() + 1;
        const QRectF area = etiqueta(d, slot % d.porPagina());
        // Exactly one symbol may be read in the label's area, so nothing from a neighbour may
        // reach into it.
        QCOMPARE(testsupport::decodeBarcodes(pdf, page, area), QStringList{expected});
        // Drops the symbology prefix: "EAN-13:5901234123457" gives the 13 digits, check digit
        // included, that the label must print.
        const QString digits = expected.section(QLatin1Char(':'), 1);
        // The label alone: its digits under the bars and the shop name, nothing of its neighbours.
        const QString text = testsupport::pdfText(pdf, page);
        QVERIFY2(text.contains(digits), qPrintable(text));
        QVERIFY2(text.contains(kLoja), qPrintable(text));
    }

    // Pages, their size and orientation, and the codes that get no label.
    void sheets()
    {
        const etiquetas::Definicoes a4 = definicoes({});
        QStringList codes;
        for (int i = 1; i <= 25; ++i)
            codes << QString::number(i);
        // Two codes are inserted that must be refused: an empty one at index 3 and one with 'ç' at
        // index 10, giving 27 entries.
        codes.insert(3, QString());
        codes.insert(10, QStringLiteral("ção1"));
        const QString pdf = tmp_.filePath(QStringLiteral("sheets.pdf"));
        const etiquetas::Resultado r = etiquetas::escrevePdf(pdf, a4, kLoja, codes);
        // 25 labels at 24 a page make 2 pages, with a single label on the second.
        QCOMPARE(r.impressas, 25);
        QCOMPARE(r.paginas, 2);
        QCOMPARE(r.recusados.size(), 2);
        // Refusals keep the input order, and each starts with its code and ": ". The empty code
        // leaves nothing before the colon.
        QVERIFY2(r.recusados[0].startsWith(QString(": código vazio")), qPrintable(r.recusados[0]));
        QVERIFY2(r.recusados[1].startsWith(QString("ção1: o carácter «ç»")), qPrintable(r.recusados[1]));
        // 595 x 842 points is A4 upright.
        QCOMPARE(testsupport::pdfPagesAndSize(pdf), (QStringList{"2", "595 x 842 pts (A4)"}));
        // The 25th label starts the second page; the 24th ends the first.
        QCOMPARE(testsupport::decodeBarcodes(pdf, 2, etiqueta(a4, 0)), QStringList{"CODE-128:25"});
        QCOMPARE(testsupport::decodeBarcodes(pdf, 1, etiqueta(a4, 23)), QStringList{"CODE-128:24"});
        // Without an area the whole page is read, and page 2 must hold only its one symbol.
        QCOMPARE(testsupport::decodeBarcodes(pdf, 2).size(), 1);

        // A label printer's page is as wide as its label (whole points): never turned upright.
        const QString roll = tmp_.filePath(QStringLiteral("roll.pdf"));
        // One label fits a page, so three codes give three pages.
        QCOMPARE(etiquetas::escrevePdf(roll, definicoes("pagina=62x29\n"), kLoja, {"1", "2", "3"}).paginas, 3);
        // 62 mm is 175.7 pt and 29 mm is 82.2 pt, written as 176 x 82 with the wider side across.
        QCOMPARE(testsupport::pdfPagesAndSize(roll), (QStringList{"3", "176 x 82 pts"}));
        // The last page carries the third code.
        QCOMPARE(testsupport::decodeBarcodes(roll, 3), QStringList{"CODE-128:3"});

        // Bars narrower than a scanner reads are refused, not printed.
        const etiquetas::Definicoes narrow = definicoes("largura=25\nmargem_interior=2\n");
        const etiquetas::Resultado n = etiquetas::escrevePdf(tmp_.filePath(QStringLiteral("narrow.pdf")), narrow, kLoja,
                                                             {"12", "ABCDEFGHIJKLM"});
        QCOMPARE(n.impressas, 1);
        QCOMPARE(n.recusados.size(), 1);
        QVERIFY2(n.recusados[0].startsWith(QString("ABCDEFGHIJKLM: o código de barras não cabe")), qPrintable(n.recusados[0]));
    }

    // A file that cannot be written is named; an earlier file at the path is left as it was.
    void unwritable()
    {
        // None of these folders exist, so the PDF cannot be created there.
        const QString missing = tmp_.filePath(QStringLiteral("no/such/folder/x.pdf"));
        try {
            etiquetas::escrevePdf(missing, definicoes({}), kLoja, {"1"});
            QFAIL("wrote into a missing folder");
        } catch (const rt::RuntimeError &e) {
            QCOMPARE(e.number(), 75);
            // The message must include the full path that failed.
            QVERIFY2(e.description().contains(missing), qPrintable(e.description()));
        }
        const QString kept = tmp_.filePath(QStringLiteral("kept.pdf"));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Puts known bytes at the path before writing, so it can be checked whether the stopped
        // write touched them.
        f.write("earlier");
        f.close();
        const etiquetas::Resultado stopped =
            etiquetas::escrevePdf(kept, definicoes("pagina=62x29\n"), kLoja, {"1", "2", "3"}, [](qint64) { return false; });
        QVERIFY(!stopped.completo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
};

QTEST_MAIN(TstEtiquetas)
#include "tst_etiquetas.moc"
