#pragma once
// What the maintenance screens (cards, prizes) share: controls placed in twips, the clearing of
// the listing grid, the order option buttons, counts as shown, and the save's two messages.
#include "ui_common/form.h"

#include <QString>
#include <QStringList>

class QLabel;
class QRadioButton;

namespace rt { class RuntimeError; }

namespace ui {

class Grid;

// A control of class W named name (the exact name, accents included), at a twips rectangle.
template <typename W>
W *place(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(ui::twipsRect(l, t, w, h));
    return widget;
}

// A plain caption, and a sunken label that shows a value right-aligned.
QLabel *caption(QWidget *parent, const QString &text, int l, int t, int w, int h = 255);
QLabel *valueLabel(QWidget *parent, const char *name, int l, int t, int w);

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

// A message with the error's description added when the database path holds no database.
QString withDetail(const QString &message, const rt::RuntimeError &e);

// The end of a failed save: a locking conflict releases the engine's locks and asks the user to
// wait; any other error shows its number, the module and the routine.
void showSaveError(QWidget *parent, const QString &module, const QString &routine, int number);

} // namespace ui
