#pragma once
// What the maintenance screens (cards, prizes) share: the listing grid's columns, clearing and
// clicks, the order option buttons, counts as shown, and the save's two messages.
#include "ui_common/layout.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QRadioButton;

namespace rt { class RuntimeError; }

namespace ui {

class Grid;

// The insertion button's two captions.
inline const QString kInserir = QStringLiteral("&Inserir");
inline const QString kAlterar = QStringLiteral("&Alterar");

// The listing grid's rows when empty: the heading and 8 filler rows.
constexpr int kGridRows = 9;

// A column of a listing grid: its heading, width in twips and alignment.
struct GridColumn {
    const char *heading;
    int width;
    Qt::Alignment alignment;
};

// Makes the heading row current and gives each column its width, alignment and heading.
void setupColumns(Grid *grid, std::initializer_list<GridColumn> columns);

// The row a click or double click on the grid chose; 0, after a beep, when it chose the heading
// or a line whose first cell is blank. With toFirstCol, the first column becomes current as soon
// as the row is past the heading.
int chosenLine(Grid *grid, bool toFirstCol = false);

// LimpaListagem: trims the grid to the heading and its last 8 rows, removing at row 1, and blanks
// columns 0 to lastCol of rows 1 to 8 with " ".
void LimpaListagem(Grid *grid, int lastCol);

// Ordenar(1) to Ordenar(3), one under the other from (left, top), Ordenar(1) selected.
void createOrderOptions(QWidget *parent, QRadioButton *(&ordenar)[4], const QStringList &captions, int left,
                        int top, int width);
// The order number: the index of the selected option, 0 when none is.
int checkedOrder(QRadioButton *const (&ordenar)[4]);

// A count as a screen shows it ("1,234", or blank for none), as a number.
qint32 shownCount(const QString &text);

// The end of a failed save: a locking conflict releases the engine's locks and asks the user to
// wait; any other error shows its number, the module and the routine.
// An error of the engine adds its reason on a line of its own.
void showSaveError(QWidget *parent, const QString &module, const QString &routine, int number);
void showSaveError(QWidget *parent, const QString &module, const QString &routine, const rt::RuntimeError &e);

} // namespace ui
