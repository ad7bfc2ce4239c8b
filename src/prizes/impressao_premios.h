#pragma once
// The prize listing on paper, exactly as the grid Listagem shows it: page header with the shop
// name and a boxed title, one line per prize, a continuation note at each page break (each page
// is a document of its own), and the closing line.
#include "platform/gridcells.h"
#include "platform/printer.h"

#include <QString>

namespace prizes {

// The order word of the title for the Ordenar option number (1 Descrição, 2 Dorvos,
// 3 Total de saídas); any other number gives none.
QString palavraOrdemPremios(int ordem);

// Prints the prize lines of listagem (rows 1 on, up to the first whose description cell is
// exactly empty, never past the last row) through printer, the title naming the order ordem.
// Returns the last row read.
int ImprimePremios(printing::Printer &printer, const ui::GridCells &listagem, int ordem, const QString &nomeLoja);

} // namespace prizes
