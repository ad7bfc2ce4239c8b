// The card listing printout, through the recording printer: its fixed metric makes a character
// half an em wide (10 pt: 100 twips) and a line 1.15 em high (10 pt: 230 twips).
#include "cards/impressao_cartoes.h"
#include "tablegrid.h"

#include <QtTest>

#include <algorithm>

using printing::RecordingPrinter;
using testsupport::describe;
using testsupport::TableGrid;

namespace {
const QString kLoja = QStringLiteral("Loja do Teste").leftJustified(40);
const QStringList kCabecalho = {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"),
                                QStringLiteral("ID")};

// The grid as the screen leaves it: heading, the cards, then blank filler rows.
TableGrid grelha(const QList<QStringList> &cartoes, int filler = 8)
{
    QList<QStringList> rows{kCabecalho};
    rows += cartoes;
    for (int i = 0; i < filler; ++i)
        rows.append(QStringList{QString(), QString(), QString(), QString()});
    return TableGrid(4, rows);
}

QList<QStringList> cartoes(int n)
{
    QList<QStringList> out;
    for (int i = 1; i <= n; ++i)
        out.append({QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Cliente %1").arg(i),
                    QString::number(i * 10), QString::number(i)});
    return out;
}

// The page header for a page width of 11520 and the given page number and order word.
QStringList cabecalho(int pagina, const QString &ordem, double w = 11520)
{
    const QString titulo = QStringLiteral("Listagem de cartões - Ordeneda por: ") + ordem;
    const QString pag = QStringLiteral("Página Nº  %1 ").arg(pagina);
    return {
        QStringLiteral("T 0 0 14b [%1] /").arg(kLoja),
        QStringLiteral("B 0 330 %1 830 4").arg(w - 400),
        QStringLiteral("T %1 350 10b [%2] /").arg((11500 - titulo.size() * 100) / 2.0).arg(titulo),
        // At 10200 unless that runs past the box (8 points: 80 twips a character, 100 of room).
        QStringLiteral("T %1 390 8 [%2] /").arg(std::min(10200.0, w - 400 - 100 - pag.size() * 80.0)).arg(pag),
        QStringLiteral("T 500 1050 10b [Código]"),
        QStringLiteral("T 2500 1050 10b [Nome]"),
        QStringLiteral("T 10300 1050 10b [Dorvos] /"),
        QStringLiteral("L 0 1280 %1 1280 0").arg(w),
        QStringLiteral("T %1 1280 10b [] /").arg(w),
    };
}

QStringList textos(const std::vector<RecordingPrinter::Op> &ops)
{
    QStringList out;
    for (const auto &op : ops)
        if (op.kind == RecordingPrinter::Op::Text)
            out << op.text;
    return out;
}
} // namespace

class TestImpressaoCartoes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void listagemVazia_data();
    void listagemVazia();
    void linhaDeCartao_data();
    void linhaDeCartao();
    void paraNaPrimeiraLinhaVazia_data();
    void paraNaPrimeiraLinhaVazia();
    void quebraDePagina_data();
    void quebraDePagina();
    void palavraDaOrdem_data();
    void palavraDaOrdem();
};

void TestImpressaoCartoes::listagemVazia_data()
{
    QTest::addColumn<double>("largura");
    QTest::newRow("page 11520 wide") << 11520.0;
    // The box follows the page; the title stays centred on 11500 twips.
    QTest::newRow("page 16000 wide") << 16000.0;
}

// One page: header, the rule, "Totais:" with an empty total, the closing line; no card line.
void TestImpressaoCartoes::listagemVazia()
{
    QFETCH(double, largura);
    RecordingPrinter p(largura);
    const TableGrid g = grelha({});
    QCOMPARE(cards::ImprimeCartoes(p, g, 1, kLoja, QStringLiteral("0")), 1);

    QStringList esperado = cabecalho(1, QStringLiteral("Código"), largura);
    esperado << QStringLiteral("L 0 1510 %1 1510 0").arg(largura)
             << QStringLiteral("T 9000 1510 10 [Totais:]")
             << QStringLiteral("T 11000 1510 10 [] /")
             << QStringLiteral("T %1 1740 6b [Fim da listagem de cartões] /").arg(11200 - 26 * 60)
             << QStringLiteral("E");
    QCOMPARE(describe(p.ops()), esperado);
    for (const auto &op : p.ops())
        if (op.kind == RecordingPrinter::Op::Text)
            QCOMPARE(op.fontName, QStringLiteral("Arial"));
}

void TestImpressaoCartoes::linhaDeCartao_data()
{
    QTest::addColumn<QString>("dorvos");
    QTest::addColumn<QString>("impresso");
    QTest::newRow("seven digits, three groups") << "1234567" << "1,234,567";
    QTest::newRow("already grouped on screen") << "1,234,567" << "1,234,567";
    QTest::newRow("zero prints empty") << "0" << "";
    QTest::newRow("empty cell prints empty") << "" << "";
    QTest::newRow("not a number prints as it stands") << "abc" << "abc";
}

// Code at 500, name at 2500, balance through its mask ending at 11000, then a new line; the
// totals reformat the Tdorvos caption the same way.
void TestImpressaoCartoes::linhaDeCartao()
{
    QFETCH(QString, dorvos);
    QFETCH(QString, impresso);
    RecordingPrinter p;
    const TableGrid g = grelha({{QStringLiteral("5601234567890"), QStringLiteral("Ana Sá"), dorvos, QStringLiteral("7")}});
    cards::ImprimeCartoes(p, g, 1, kLoja, dorvos);

    const QStringList ops = describe(p.ops());
    const int at = int(cabecalho(1, QStringLiteral("Código")).size());
    QCOMPARE(ops.mid(at, 3), (QStringList{
                                 QStringLiteral("T 500 1510 10 [5601234567890]"),
                                 QStringLiteral("T 2500 1510 10 [Ana Sá]"),
                                 QStringLiteral("T %1 1510 10 [%2] /").arg(11000 - impresso.size() * 100).arg(impresso),
                             }));
    QCOMPARE(ops.at(at + 5), QStringLiteral("T %1 1740 10 [%2] /").arg(11000 - impresso.size() * 100).arg(impresso));
    QVERIFY(!textos(p.ops()).contains(QStringLiteral("7"))); // the id column is not printed
}

void TestImpressaoCartoes::paraNaPrimeiraLinhaVazia_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<QString>("codigoEmBranco");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("ultimaLida");
    QTest::newRow("filler rows empty") << 8 << "" << 2 << 3;
    // A blank code is not empty: it prints as an empty card line, and the next row ends the loop.
    QTest::newRow("filler code a blank") << 8 << " " << 3 << 4;
    // No filler at all: the loop ends with the last row.
    QTest::newRow("no filler rows") << 0 << "" << 2 << 2;
}

void TestImpressaoCartoes::paraNaPrimeiraLinhaVazia()
{
    QFETCH(int, filler);
    QFETCH(QString, codigoEmBranco);
    QFETCH(int, linhas);
    QFETCH(int, ultimaLida);
    TableGrid g = grelha(cartoes(2), 0);
    if (filler) {
        g.append({codigoEmBranco, QString(), QString(), QString()});
        for (int i = 1; i < filler; ++i)
            g.append({QString(), QString(), QString(), QString()});
        // A line inserted below the filler rows is past the end of the loop.
        g.append({QStringLiteral("NOVO"), QStringLiteral("Depois"), QStringLiteral("5"), QString()});
    }
    RecordingPrinter p;
    QCOMPARE(cards::ImprimeCartoes(p, g, 1, kLoja, QStringLiteral("30")), ultimaLida);

    int lines = 0;
    for (const auto &op : p.ops())
        lines += op.kind == RecordingPrinter::Op::Text && op.x == 500 && op.y >= 1510;
    QCOMPARE(lines, linhas);
    QVERIFY(!textos(p.ops()).contains(QStringLiteral("NOVO")));
    QCOMPARE(g.readsOutside(), 0);
}

void TestImpressaoCartoes::quebraDePagina_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("paginas");
    // After the header the first line is at 1510; the 59th ends at 1510 + 59 * 230 = 15080.
    QTest::newRow("58 cards: one page") << 58 << 1;
    QTest::newRow("59 cards: totals alone on page 2") << 59 << 2;
    QTest::newRow("60 cards") << 60 << 2;
    QTest::newRow("118 cards: three pages") << 118 << 3;
}

// Each full page ends with the rule and the continuation note and is a document of its own; the
// next starts with a full header numbered one higher.
void TestImpressaoCartoes::quebraDePagina()
{
    QFETCH(int, n);
    QFETCH(int, paginas);
    RecordingPrinter p;
    const TableGrid g = grelha(cartoes(n));
    cards::ImprimeCartoes(p, g, 2, kLoja, QStringLiteral("123"));

    const auto docs = p.documents();
    QCOMPARE(int(docs.size()), paginas);
    QCOMPARE(p.ops().back().kind, RecordingPrinter::Op::EndDoc);
    int impressos = 0;
    for (int i = 0; i < paginas; ++i) {
        const QStringList ops = describe(docs[i]);
        const QStringList head = cabecalho(i + 1, QStringLiteral("Nome"));
        QCOMPARE(ops.mid(0, head.size()), head);
        const int cards = int(std::count_if(docs[i].begin(), docs[i].end(), [](const RecordingPrinter::Op &op) {
            return op.kind == RecordingPrinter::Op::Text && op.x == 500 && op.y >= 1510;
        }));
        impressos += cards;
        if (i + 1 < paginas) {
            QCOMPARE(cards, 59);
            QCOMPARE(ops.mid(ops.size() - 2),
                     (QStringList{QStringLiteral("L 0 15080 11520 15080 0"),
                                  QStringLiteral("T %1 15080 10 [Continua na próxima página] /").arg(11200 - 26 * 100)}));
        } else {
            QVERIFY(!textos(docs[i]).contains(QStringLiteral("Continua na próxima página")));
            QCOMPARE(docs[i].back().text, QStringLiteral("Fim da listagem de cartões"));
        }
    }
    QCOMPARE(impressos, n);
}

void TestImpressaoCartoes::palavraDaOrdem_data()
{
    QTest::addColumn<int>("ordem");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("1") << 1 << "Listagem de cartões - Ordeneda por: Código";
    QTest::newRow("2") << 2 << "Listagem de cartões - Ordeneda por: Nome";
    QTest::newRow("3") << 3 << "Listagem de cartões - Ordeneda por: Dorvos";
    QTest::newRow("none") << 0 << "Listagem de cartões - Ordeneda por: ";
}

// The word is the one asked for at print time, whatever order the rows are in.
void TestImpressaoCartoes::palavraDaOrdem()
{
    QFETCH(int, ordem);
    QFETCH(QString, titulo);
    RecordingPrinter p;
    const TableGrid g = grelha(cartoes(3));
    cards::ImprimeCartoes(p, g, ordem, kLoja, QString());
    QCOMPARE(p.ops().at(2).text, titulo);
    QCOMPARE(p.ops().at(2).x, (11500 - titulo.size() * 100) / 2.0);
}

QTEST_GUILESS_MAIN(TestImpressaoCartoes)
#include "tst_impressao_cartoes.moc"
