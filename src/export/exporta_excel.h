#pragma once
// A grid handed on to the spreadsheet program: each press writes a new .xlsx workbook (grid cell
// (r, c) to worksheet cell (r + 1, c + 1), every column, widths fitted to the longest text) into
// the exports folder and opens it with the desktop's default program. Cells are text exactly as
// shown (a code "007" stays "007"), except in the columns the screen names as numeric, where a
// cell that reads as a number in the locale becomes a number with the column's format, so the
// spreadsheet can sum and sort it.
#include "platform/gridcells.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

class QWidget;

namespace exportacao {

// Opens a written workbook; returns whether a program took it. Tests put a recorder here so
// that no program is launched; an empty opener restores the desktop's.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);

// A grid column whose cells below the heading are numbers, and the spreadsheet's number format for
// them ("0", "#,##0.00", ...): the format the screen shows them in.
struct ColunaNumerica {
    int coluna;
    QString formato;
};

// Writes grid as the first worksheet of a new workbook at path, replacing what is there. Empty
// cells are left unwritten. A failure raises rt::RuntimeError (75) naming the file and the error.
void escreveLivro(const ui::GridCells &grid, const QString &path, const std::vector<ColunaNumerica> &numericas = {});

// The Excel buttons of the maintenance screens. A workbook that cannot be written is reported in a
// message and the export ends there. One that no program opens is kept, and a message says where
// it is: on Linux the desktop's opener (xdg-open) is run and its exit status read, since it reports
// no failure otherwise; that message may come after this returns. Returns the workbook's path, or
// empty when none was written.
QString ExportaExcel(const ui::GridCells &grid, QWidget *parent = nullptr,
                     const std::vector<ColunaNumerica> &numericas = {});

} // namespace exportacao
