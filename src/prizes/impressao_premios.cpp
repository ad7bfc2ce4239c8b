#include "prizes/impressao_premios.h"

#include "platform/runtime.h"

#include <limits>

namespace prizes {

namespace {
const QString kMascara = QStringLiteral("###,###,###,###");
const QString kMascaraMovimento = QStringLiteral("###,###,###,##0.00");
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
    const QString titulo = QStringLiteral("Listagem de prémios - Ordeneda por: ") + palavraOrdemPremios(ordem);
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
    p.print(QStringLiteral("Descrição"), false);
    p.setCurrentX(6140);
    p.print(QStringLiteral("Dorvos"), false);
    p.setCurrentX(7600);
    p.print(QStringLiteral("Total de Saidas"), false);
    p.setCurrentX(9600);
    p.print(QStringLiteral("Movimento Gerado"), true);
    p.line(w);
    p.print(QString(), true);
    p.setFontBold(false);
}
} // namespace

QString palavraOrdemPremios(int ordem)
{
    switch (ordem) {
    case 1: return QStringLiteral("Descrição");
    case 2: return QStringLiteral("Dorvos");
    case 3: return QStringLiteral("Total de saídas");
    default: return {};
    }
}

int ImprimePremios(printing::Printer &p, const ui::GridCells &listagem, int ordem, const QString &nomeLoja)
{
    qint16 pagina = 0;
    cabecalho(p, pagina, ordem, nomeLoja);

    int lida = 0;
    for (int i = 1; i < listagem.rows(); ++i) {
        lida = i;
        const QString descricao = cell(listagem, i, 0);
        if (descricao.isEmpty())
            break;
        p.setCurrentX(500);
        p.print(descricao, false);
        aDireita(p, 6800, rt::FormatText(cell(listagem, i, 1), kMascara), false);
        aDireita(p, 9000, rt::FormatText(cell(listagem, i, 2), kMascara), false);
        aDireita(p, 11360, rt::FormatText(cell(listagem, i, 3), kMascaraMovimento), true);

        if (p.currentY() >= kQuebraPagina) {
            p.line(p.scaleWidth());
            aDireita(p, 11200, QStringLiteral("Continua na próxima página"), true);
            p.endDoc();
            cabecalho(p, pagina, ordem, nomeLoja);
        }
    }

    p.line(p.scaleWidth());
    p.setFontSize(6);
    p.setFontBold(true);
    aDireita(p, 11200, QStringLiteral("Fim da listagem de prémios"), true);
    p.endDoc();
    return lida;
}

} // namespace prizes
