#pragma once
// What the card and prize printouts share: the page header (shop name, boxed title naming the
// order, page number, column headings over a rule), the page break with its continuation note
// (each page is a document of its own), and the closing rule and line.
#include "platform/gridcells.h"
#include "platform/printer.h"

#include <QString>

#include <functional>
#include <vector>

namespace printing {

// A column heading and its left edge, in twips.
struct Coluna {
    QString titulo;
    double esquerda = 0;
};

struct Listagem {
    QString titulo;               // the boxed title, order word included
    std::vector<Coluna> colunas;  // the headings, left to right; the last one ends the line
    // Prints grid row row as one line, ending it.
    std::function<void(Printer &, int row)> linha;
    // Printed after the closing rule, before the closing line; may be empty.
    std::function<void(Printer &)> totais;
    QString fim;                  // the closing line
};

// Prints rows 1 on of grid, up to the first whose first cell is exactly empty and never past the
// last row, under the header of listagem. Returns the last row read.
int imprimeListagem(Printer &p, const ui::GridCells &grid, const QString &nomeLoja, const Listagem &listagem);

// A grid cell; a column the grid lacks reads as empty.
QString celula(const ui::GridCells &grid, int row, int col);

// Prints texto so that it ends at margem.
void aDireita(Printer &p, double margem, const QString &texto, bool fimLinha);

} // namespace printing
