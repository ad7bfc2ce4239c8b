#pragma once
// The card listing on paper, exactly as the grid Listagem shows it: page header with the shop
// name and a boxed title, one line per card, a continuation note at each page break (each page
// is a document of its own), the totals and the closing line.
#include "platform/gridcells.h"
#include "platform/printer.h"

#include <QString>

namespace cards {

// The order word of the title for the Ordenar option number (1 Código, 2 Nome, 3 Dorvos);
// any other number gives none.
QString palavraOrdemCartoes(int ordem);

// Prints the card lines of listagem (rows 1 on, up to the first whose code cell is exactly
// empty, never past the last row) through printer, the title naming the order ordem, the
// totals line showing tdorvos (the caption of Tdorvos). Returns the last row read.
int ImprimeCartoes(printing::Printer &printer, const ui::GridCells &listagem, int ordem,
                   const QString &nomeLoja, const QString &tdorvos);

} // namespace cards
