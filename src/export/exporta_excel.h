#pragma once
// A grid handed on to the spreadsheet program: each press writes a new .xlsx workbook (grid cell
// (r, c) to worksheet cell (r + 1, c + 1), every cell as text, every column, widths fitted to the
// longest text) into the exports folder and opens it with the desktop's default program.
#include "platform/gridcells.h"

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace exportacao {

// Opens a written workbook; returns whether a program took it. Tests put a recorder here so
// that no program is launched; an empty opener restores the desktop's.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);
// Opens a written file with the opener set, or else the desktop's default program.
bool abre(const QUrl &url);

// Writes grid as the first worksheet of a new workbook at path, replacing what is there. Empty
// cells are left unwritten. A failure raises rt::RuntimeError (75) naming the file and the error.
void escreveLivro(const ui::GridCells &grid, const QString &path);

// The Excel buttons of the maintenance screens. A workbook that cannot be written or opened is
// reported in a message and the export ends there (a written workbook is kept). Returns the
// workbook's path, or empty when none was written.
QString ExportaExcel(const ui::GridCells &grid, QWidget *parent = nullptr);

} // namespace exportacao
