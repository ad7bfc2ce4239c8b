/*
 * Builds the screens' standard controls at twips positions. button, raisedPanel and valueLabel
 * create their widget through place, which names it and sets its geometry, and then add a caption,
 * frame style or alignment; caption makes an unnamed label.
 */
#include "ui_common/layout.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace ui {

QPushButton *button(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h)
{
    auto *b = place<QPushButton>(parent, name, l, t, w, h);
    b->setText(text);
    return b;
}

QFrame *raisedPanel(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *frame = place<QFrame>(parent, name, l, t, w, h);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return frame;
}

QLabel *caption(QWidget *parent, const QString &text, int l, int t, int w, int h)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(ui::twipsRect(l, t, w, h));
    return label;
}

QLabel *valueLabel(QWidget *parent, const char *name, int l, int t, int w, const QString &text)
{
    auto *label = place<QLabel>(parent, name, l, t, w, 315);
    // A null text leaves the label empty; an empty but non-null text is still set.
    if (!text.isNull())
        label->setText(text);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace ui
