#include "cards/impressao_cartoes.h"

#include "platform/runtime.h"

#include <limits>

namespace cards {

namespace {
const QString kMascara = QStringLiteral("###,###,###,###");
constexpr double kQuebraPagina = 15000;

QString cell(const ui::GridCells &grid, int row, int col)
{
    return col < grid.cols() ? grid.text(row, col) : QString();
}

void aDireita(printing::Printer &p, double margem, const QString &texto, bool fimLinha)
{
    p.setCurrentX(margem - p.textWidth(texto));
    p.print(texto, fimLinha);
}

void cabecalho(printing::Printer &p, qint16 &pagina, int ordem, const QString &nomeLoja)
{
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
    const QString titulo = QStringLiteral("Listagem de cartões - Ordeneda por: ") + palavraOrdemCartoes(ordem);
    p.setCurrentY(350);
    p.setCurrentX((11500 - p.textWidth(titulo)) / 2);
    p.print(titulo, true);

    p.setFontSize(8);
    p.setFontBold(false);
    p.setCurrentX(10200);
    p.setCurrentY(390);
    p.print(QStringLiteral("Página Nº ") + rt::PrintNumber(pagina), true);

    p.setFontSize(10);
    p.setFontBold(true);
    p.setCurrentY(1050);
    p.setCurrentX(500);
    p.print(QStringLiteral("Código"), false);
    p.setCurrentX(2500);
    p.print(QStringLiteral("Nome"), false);
    p.setCurrentX(10300);
    p.print(QStringLiteral("Dorvos"), true);
    p.line(w);
    p.print(QString(), true);
    p.setFontBold(false);
}
} // namespace

QString palavraOrdemCartoes(int ordem)
{
    switch (ordem) {
    case 1: return QStringLiteral("Código");
    case 2: return QStringLiteral("Nome");
    case 3: return QStringLiteral("Dorvos");
    default: return {};
    }
}

int ImprimeCartoes(printing::Printer &p, const ui::GridCells &listagem, int ordem, const QString &nomeLoja,
                   const QString &tdorvos)
{
    qint16 pagina = 0;
    cabecalho(p, pagina, ordem, nomeLoja);

    int lida = 0;
    for (int i = 1; i < listagem.rows(); ++i) {
        lida = i;
        const QString codigo = cell(listagem, i, 0);
        if (codigo.isEmpty())
            break;
        p.setCurrentX(500);
        p.print(codigo, false);
        p.setCurrentX(2500);
        p.print(cell(listagem, i, 1), false);
        aDireita(p, 11000, rt::FormatText(cell(listagem, i, 2), kMascara), true);

        if (p.currentY() >= kQuebraPagina) {
            p.line(p.scaleWidth());
            aDireita(p, 11200, QStringLiteral("Continua na próxima página"), true);
            p.endDoc();
            cabecalho(p, pagina, ordem, nomeLoja);
        }
    }

    p.line(p.scaleWidth());
    p.setFontSize(10);
    p.setFontBold(false);
    p.setCurrentX(9000);
    p.print(QStringLiteral("Totais:"), false);
    aDireita(p, 11000, rt::FormatText(tdorvos, kMascara), true);
    p.setFontSize(6);
    p.setFontBold(true);
    aDireita(p, 11200, QStringLiteral("Fim da listagem de cartões"), true);
    p.endDoc();
    return lida;
}

} // namespace cards
