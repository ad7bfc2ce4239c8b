// The prize listing printout, through the recording printer: its fixed metric makes a character
// half an em wide (10 pt: 100 twips) and a line 1.15 em high (10 pt: 230 twips).
#include "prizes/impressao_premios.h"
#include "tablegrid.h"

#include <QtTest>

using printing::RecordingPrinter;
using testsupport::describe;
using testsupport::TableGrid;

namespace {
// Padded to 40 characters and passed unchanged to ImprimePremios, so the header's first text op
// must print it exactly as given, padding included.
const QString kLoja = QStringLiteral("Loja do Teste").leftJustified(40);

// Builds the four-column grid: a heading row, the given prize rows, then eight blank rows;
// listagemVazia shows that blank rows print no prize line.
TableGrid grelha(const QList<QStringList> &premios)
{
    QList<QStringList> rows{{QStringLiteral("Descrição"), QStringLiteral("Dorvos"), QStringLiteral("Saídas"),
                             QStringLiteral("Movimento")}};
    rows += premios;
    for (int i = 0; i < 8; ++i)
        rows.append(QStringList{QString(), QString(), QString(), QString()});
    return TableGrid(4, rows);
}

// The ten ops every page starts with. This count does not depend on the page or the order, so
// other tests can slice at it.
QStringList cabecalho(int pagina, const QString &ordem)
{
    const QString titulo = QStringLiteral("Listagem de prémios - Ordeneda por: ") + ordem;
    // The title is centred on 11500 at 100 twips a character. With "Dorvos" it is 42 characters,
    // so x = (11500 - 4200) / 2 = 3650. The page number is 8 pt, so 80 twips a character. "Página
    // Nº  1 " is 13 characters, which puts page 1 at 11120 - 100 - 1040 = 9980.
    return {
        QStringLiteral("T 0 0 14b [%1] /").arg(kLoja),
        QStringLiteral("B 0 330 11120 830 4"),
        QStringLiteral("T %1 350 10b [%2] /").arg((11500 - titulo.size() * 100) / 2.0).arg(titulo),
        // Moved left of 10200 so that it ends inside the box, 100 twips short of its side.
        QStringLiteral("T %1 390 8 [Página Nº  %2 ] /").arg(11120 - 100 - (13 + QString::number(pagina).size() - 1) * 80).arg(pagina),
        QStringLiteral("T 500 1050 10b [Descrição]"),
        QStringLiteral("T 6140 1050 10b [Dorvos]"),
        QStringLiteral("T 7600 1050 10b [Total de Saidas]"),
        QStringLiteral("T 9600 1050 10b [Movimento Gerado] /"),
        QStringLiteral("L 0 1280 11520 1280 0"),
        QStringLiteral("T 11520 1280 10b [] /"),
    };
}

// Right-aligns text so it ends at margem: "450.00" ending at 11360 starts at 11360 - 600 = 10760.
// The trailing " /" marks the op that closes a printed line.
QString aDireita(double margem, double y, const QString &texto, bool fim)
{
    return QStringLiteral("T %1 %2 10 [%3]%4").arg(margem - texto.size() * 100).arg(y).arg(texto, fim ? QStringLiteral(" /") : QString());
}
} // namespace

class TestImpressaoPremios : public QObject {
    Q_OBJECT

private slots:
    // Makes the expected "1,500,000" and "450.00" independent of the machine's locale, which would
    // otherwise change group and decimal marks.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void listagemVazia();
    void linhaDePremio_data();
    void linhaDePremio();
    void quebraDePagina();
    void palavraDaOrdem_data();
    void palavraDaOrdem();
};

// One page: header, the rule and the closing line; no prize line.
void TestImpressaoPremios::listagemVazia()
{
    RecordingPrinter p;
    const TableGrid g = grelha({});
    // Ordem 1 puts "Descrição" in the title.
    QCOMPARE(prizes::ImprimePremios(p, g, 1, kLoja), 1);
    QStringList esperado = cabecalho(1, QStringLiteral("Descrição"));
    // With no prize line, the closing rule sits where the first line would, at 1280 + 230 = 1510.
    // The 26-character note is in 6 pt (60 twips a character), so it starts at 11200 - 1560 = 9640
    // and ends at 11200.
    esperado << QStringLiteral("L 0 1510 11520 1510 0")
             << QStringLiteral("T %1 1510 6b [Fim da listagem de prémios] /").arg(11200 - 26 * 60)
             << QStringLiteral("E");
    QCOMPARE(describe(p.ops()), esperado);
    // The printer must not read any cell outside the grid it was given.
    QCOMPARE(g.readsOutside(), 0);
}

void TestImpressaoPremios::linhaDePremio_data()
{
    QTest::addColumn<QStringList>("celulas");
    QTest::addColumn<QStringList>("impressos");
    QTest::newRow("150 dorvos, 3 out, 450 moved")
        << QStringList{"Bola", "150", "3", "450"} << QStringList{"150", "3", "450.00"};
    // Zero counts print as empty cells, but a zero movement still prints as 0.00.
    QTest::newRow("zero counts empty, zero movement with decimals")
        << QStringList{"Caneta", "0", "0", "0"} << QStringList{"", "", "0.00"};
    QTest::newRow("entered and not yet listed")
        << QStringList{"Novo", "75", "", ""} << QStringList{"75", "", ""};
    // Counts are grouped in thousands, and the movement is rounded to two decimals: .456 becomes
    // .46.
    QTest::newRow("groups and rounding")
        << QStringList{"Bicicleta", "1500000", "1234", "1851000.456"} << QStringList{"1,500,000", "1,234", "1,851,000.46"};
}

// Description at 500; dorvos ending at 6800, stock-outs at 9000, movement with two decimals at
// 11360, then a new line.
void TestImpressaoPremios::linhaDePremio()
{
    QFETCH(QStringList, celulas);
    QFETCH(QStringList, impressos);
    RecordingPrinter p;
    const TableGrid g = grelha({celulas});
    prizes::ImprimePremios(p, g, 2, kLoja);

    const QStringList ops = describe(p.ops());
    // The prize ops follow straight after the header's ten ops.
    const int at = int(cabecalho(1, QString()).size());
    // With one prize, the op after its four fields is the closing rule one line lower: 1510 + 230
    // = 1740.
    QCOMPARE(ops.mid(at, 5), (QStringList{
                                 QStringLiteral("T 500 1510 10 [%1]").arg(celulas[0]),
                                 aDireita(6800, 1510, impressos[0], false),
                                 aDireita(9000, 1510, impressos[1], false),
                                 aDireita(11360, 1510, impressos[2], true),
                                 QStringLiteral("L 0 1740 11520 1740 0"),
                             }));
}

// 59 lines fill a page: it ends with the rule and the note, and page 2 has a full header.
void TestImpressaoPremios::quebraDePagina()
{
    QList<QStringList> premios;
    // Sixty prizes, one more than a page holds. Dorvos is i, and the other two fields are empty.
    for (int i = 1; i <= 60; ++i)
        premios.append({QStringLiteral("P%1").arg(i), QString::number(i), QString(), QString()});
    RecordingPrinter p;
    const TableGrid g = grelha(premios);
    prizes::ImprimePremios(p, g, 3, kLoja);

    // One recorded document per page.
    const auto docs = p.documents();
    QCOMPARE(int(docs.size()), 2);
    const QStringList primeira = describe(docs[0]);
    QCOMPARE(primeira.mid(0, 10), cabecalho(1, QStringLiteral("Total de saídas")));
    // P59 is six ops from the end: its four fields, the rule and the note. Its y is 1510 + 58 ×
    // 230 = 14850, so the next line would fall on the rule at 15080.
    QCOMPARE(primeira.at(primeira.size() - 6), QStringLiteral("T 500 14850 10 [P59]"));
    // The continuation note is 10 pt and 26 characters long: 11200 - 2600 = 8600.
    QCOMPARE(primeira.mid(primeira.size() - 2),
             (QStringList{QStringLiteral("L 0 15080 11520 15080 0"),
                          QStringLiteral("T %1 15080 10 [Continua na próxima página] /").arg(11200 - 26 * 100)}));
    const QStringList segunda = describe(docs[1]);
    QCOMPARE(segunda.mid(0, 10), cabecalho(2, QStringLiteral("Total de saídas")));
    // The header is ten ops, so the page's first line starts at index 10. Its four fields take
    // indexes 10 to 13, and the rule and closing note follow from 14.
    QCOMPARE(segunda.at(10), QStringLiteral("T 500 1510 10 [P60]"));
    QCOMPARE(segunda.mid(14), (QStringList{QStringLiteral("L 0 1740 11520 1740 0"),
                                           QStringLiteral("T %1 1740 6b [Fim da listagem de prémios] /").arg(11200 - 26 * 60)}));
}

void TestImpressaoPremios::palavraDaOrdem_data()
{
    QTest::addColumn<int>("ordem");
    QTest::addColumn<QString>("palavra");
    QTest::newRow("1") << 1 << "Descrição";
    QTest::newRow("2") << 2 << "Dorvos";
    QTest::newRow("3") << 3 << "Total de saídas";
    // An order outside 1 to 3 leaves the word after "Ordeneda por: " empty.
    QTest::newRow("none") << 7 << "";
}

// The word is the one asked for at print time, whatever order the rows are in.
void TestImpressaoPremios::palavraDaOrdem()
{
    QFETCH(int, ordem);
    QFETCH(QString, palavra);
    RecordingPrinter p;
    // The rows are deliberately not sorted, so the title can only come from the ordem argument.
    const TableGrid g = grelha({{"B", "1", "", ""}, {"A", "2", "", ""}});
    prizes::ImprimePremios(p, g, ordem, kLoja);
    QCOMPARE(describe(p.ops()).mid(0, 10), cabecalho(1, palavra));
}

QTEST_GUILESS_MAIN(TestImpressaoPremios)
#include "tst_impressao_premios.moc"
