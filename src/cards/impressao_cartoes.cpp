/*
 * Describes the card listing as a printing::Listagem (a title naming the order, three column
 * headings, a per-row printer, a totals printer and a closing line) and hands it to
 * printing::imprimeListagem, which walks the grid rows and returns its result.
 */
#include "cards/impressao_cartoes.h"

#include "platform/listagem_impressa.h"
#include "platform/runtime.h"

namespace cards {

namespace {
const QString kMascara = QStringLiteral("###,###,###,###");
} // namespace

QString palavraOrdemCartoes(int ordem)
{
    switch (ordem) {
    case 1: return QStringLiteral("Código");
    case 2: return QStringLiteral("Nome");
    case 3: return QStringLiteral("Dorvos");
    // Any other order leaves the title ending right after "Ordenada por: ".
    default: return {};
    }
}

int ImprimeCartoes(printing::Printer &p, const ui::GridCells &listagem, int ordem, const QString &nomeLoja,
                   const QString &tdorvos)
{
    using printing::aDireita;
    using printing::celula;
    printing::Listagem l;
    l.titulo = QStringLiteral("Listagem de cartões - Ordeneda por: ") + palavraOrdemCartoes(ordem);
    l.colunas = {{QStringLiteral("Código"), 500}, {QStringLiteral("Nome"), 2500}, {QStringLiteral("Dorvos"), 10300}};
    // Both lambdas capture listagem and tdorvos by reference, so l must not outlive this call.
    l.linha = [&](printing::Printer &out, int i) {
        out.setCurrentX(500);
        out.print(celula(listagem, i, 0), false);
        out.setCurrentX(2500);
        out.print(celula(listagem, i, 1), false);
        // The balance is formatted with kMascara and right-aligned to end at x 11000, under the
        // Dorvos heading's span.
        aDireita(out, 11000, rt::FormatText(celula(listagem, i, 2), kMascara), true);
    };
    l.totais = [&](printing::Printer &out) {
        out.setFontSize(10);
        out.setFontBold(false);
        out.setCurrentX(9000);
        out.print(QStringLiteral("Totais:"), false);
        aDireita(out, 11000, rt::FormatText(tdorvos, kMascara), true);
    };
    l.fim = QStringLiteral("Fim da listagem de cartões");
    return printing::imprimeListagem(p, listagem, nomeLoja, l);
}

} // namespace cards
