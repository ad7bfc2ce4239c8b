#pragma once
// Controls placed as the screens were drawn: in twips, each named with its exact name.
#include "ui_common/form.h"

#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace ui {

// A control of class W named name (the exact name, accents included), at a twips rectangle.
template <typename W>
W *place(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(ui::twipsRect(l, t, w, h));
    return widget;
}

// A push button with its caption, by default of the screens' usual size.
QPushButton *button(QWidget *parent, const char *name, const QString &text, int l, int t, int w = 1455, int h = 555);
// A raised panel that groups controls.
QFrame *raisedPanel(QWidget *parent, const char *name, int l, int t, int w, int h);

// A plain caption (the maintenance screens' are 255 twips high, the counter's 225).
QLabel *caption(QWidget *parent, const QString &text, int l, int t, int w, int h = 255);
// A sunken label that shows a value right-aligned, 315 twips high, showing text if given.
QLabel *valueLabel(QWidget *parent, const char *name, int l, int t, int w, const QString &text = {});

} // namespace ui
