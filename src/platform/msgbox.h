#pragma once
// Message boxes and the beep, with a test hook that records what was shown and answers the
// next box, so that no test ever blocks on a modal box.
#include <QList>
#include <functional>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace ui {

// The title of boxes that have none of their own.
QString applicationTitle();

struct ShownBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Shows a box and returns the button pressed. Line breaks in text may be LF CR (as the system
// writes them); they are shown as one line break.
QMessageBox::StandardButton msgBox(QWidget *parent, const QString &text, const QString &title = {},
                                   QMessageBox::Icon icon = QMessageBox::NoIcon,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

void beep();

namespace testhook {
// While enabled, boxes are recorded and answered without being shown.
void enable();
void disable();
bool enabled();
// The answer for the next box only; without one, a box is answered with its default button,
// or Ok, or the first of its buttons.
void setNextAnswer(QMessageBox::StandardButton answer);
// Called while a box is "open", before it is answered (for example to check the screen state).
void setOnShow(std::function<void(const ShownBox &)> callback);
const QList<ShownBox> &shown();
int beeps();
void clear();
} // namespace testhook

} // namespace ui
