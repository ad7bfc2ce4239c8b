/*
 * Prints a grid as a paged listing. imprimeListagem prints the header, then asks the caller's
 * linha callback for each row. When the vertical position passes the break point, it rules off,
 * adds a continuation note, ends the document and starts a new page. After the last row it prints
 * the rule, the optional totals and the closing line. The page counter lives in imprimeListagem
 * and is advanced by cabecalho on each page.
 */
#include "platform/listagem_impressa.h"

#include "platform/runtime.h"

#include <algorithm>
#include <limits>

namespace printing {

namespace {
// The vertical position in twips that starts a new page. It is checked after each row, so a row
// that begins above it prints whole.
constexpr double kQuebraPagina = 15000;
// Room kept between the page number and the title box's right side.
constexpr double kFolgaCaixa = 100;

void cabecalho(Printer &p, qint16 &pagina, const QString &nomeLoja, const Listagem &l)
{
    // Raises an overflow before the qint16 page counter could wrap.
    if (pagina == std::numeric_limits<qint16>::max())
        rt::raise(rt::Overflow);
    ++pagina;
    const double w = p.scaleWidth();

    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(14);
    p.setFontBold(true);
    p.print(nomeLoja, true);
    p.box(0, 330, w - 400, 830, 4);

    p.setFontSize(10);
    p.setFontBold(true);
    p.setCurrentY(350);
    // Centres the title within 11500 twips.
    p.setCurrentX((11500 - p.textWidth(l.titulo)) / 2);
    p.print(l.titulo, true);

    // At 10200 twips, unless that runs past the box: on A4 within the printer's margins it would.
    p.setFontSize(8);
    p.setFontBold(false);
    const QString numero = QStringLiteral("Página Nº ") + rt::PrintNumber(pagina);
    // Example: with a scale width of 11000 and a number 800 wide, 11000 - 400 - 100 - 800 = 9700,
    // which is below 10200, so 9700 is used.
    p.setCurrentX(std::min(10200.0, w - 400 - kFolgaCaixa - p.textWidth(numero)));
    p.setCurrentY(390);
    p.print(numero, true);

    p.setFontSize(10);
    p.setFontBold(true);
    p.setCurrentY(1050);
    for (std::size_t c = 0; c < l.colunas.size(); ++c) {
        p.setCurrentX(l.colunas[c].esquerda);
        p.print(l.colunas[c].titulo, c + 1 == l.colunas.size());
    }
    p.line(w);
    // An empty printed line leaves a gap under the rule.
    p.print(QString(), true);
    p.setFontBold(false);
}
} // namespace

QString celula(const ui::GridCells &grid, int row, int col)
{
    return col < grid.cols() ? grid.text(row, col) : QString();
}

void aDireita(Printer &p, double margem, const QString &texto, bool fimLinha)
{
    p.setCurrentX(margem - p.textWidth(texto));
    p.print(texto, fimLinha);
}

int imprimeListagem(Printer &p, const ui::GridCells &grid, const QString &nomeLoja, const Listagem &l)
{
    qint16 pagina = 0;
    cabecalho(p, pagina, nomeLoja, l);

    int lida = 0;
    // lida ends as the first row with an empty first cell, or the last row. It stays 0 when the
    // grid has only the heading row.
    for (int i = 1; i < grid.rows(); ++i) {
        lida = i;
        if (celula(grid, i, 0).isEmpty())
            break;
        l.linha(p, i);

        if (p.currentY() >= kQuebraPagina) {
            p.line(p.scaleWidth());
            aDireita(p, 11200, QStringLiteral("Continua na próxima página"), true);
            // Each page is ended as a document of its own before the next header.
            p.endDoc();
            cabecalho(p, pagina, nomeLoja, l);
        }
    }

    p.line(p.scaleWidth());
    if (l.totais)
        l.totais(p);
    p.setFontSize(6);
    p.setFontBold(true);
    // The closing line ends at 11200 twips, like the continuation note.
    aDireita(p, 11200, l.fim, true);
    p.endDoc();
    return lida;
}

} // namespace printing
