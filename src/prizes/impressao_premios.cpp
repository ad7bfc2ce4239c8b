/*
 * Prints the prize listing from the grid's cells. ImprimePremios fills a printing::Listagem with
 * the title, four headings at their x positions, a routine for one row and the closing text. It
 * then hands everything to imprimeListagem, which runs through the pages and rows, and returns its
 * result.
 */
#include "prizes/impressao_premios.h"

#include "platform/listagem_impressa.h"
#include "platform/runtime.h"

namespace prizes {

namespace {
// Whole numbers for dorvos and stock-outs; the movement mask keeps two decimals and a digit before
// the point.
const QString kMascara = QStringLiteral("###,###,###,###");
const QString kMascaraMovimento = QStringLiteral("###,###,###,##0.00");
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
    using printing::aDireita;
    using printing::celula;
    printing::Listagem l;
    l.titulo = QStringLiteral("Listagem de prémios - Ordeneda por: ") + palavraOrdemPremios(ordem);
    l.colunas = {{QStringLiteral("Descrição"), 500},
                 {QStringLiteral("Dorvos"), 6140},
                 {QStringLiteral("Total de Saidas"), 7600},
                 {QStringLiteral("Movimento Gerado"), 9600}};
    // Called with each row i to print. The description starts at x 500, and the three numbers are
    // right-aligned to end at 6800, 9000 and 11360; only the last cell passes true.
    l.linha = [&](printing::Printer &out, int i) {
        out.setCurrentX(500);
        out.print(celula(listagem, i, 0), false);
        aDireita(out, 6800, rt::FormatText(celula(listagem, i, 1), kMascara), false);
        aDireita(out, 9000, rt::FormatText(celula(listagem, i, 2), kMascara), false);
        aDireita(out, 11360, rt::FormatText(celula(listagem, i, 3), kMascaraMovimento), true);
    };
    l.fim = QStringLiteral("Fim da listagem de prémios");
    return printing::imprimeListagem(p, listagem, nomeLoja, l);
}

} // namespace prizes
