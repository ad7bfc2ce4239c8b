/*
 * Gives every entry line edit the shared focus behaviour through a FocusWiring event filter that
 * is a child of the box. wireFocus creates it. On the first FocusIn it highlights the box, selects
 * all its text, then runs afterGot. On a real FocusOut it runs beforeLost, restores the colour,
 * then runs afterLost. The focused_ flag pairs each FocusIn with one FocusOut, so switching
 * windows or opening popups neither repeats nor undoes these steps.
 */
#include "ui_common/focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPalette>

namespace ui {

namespace {
void setBase(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

class FocusWiring : public QObject {
public:
    // Parented to the box, so the filter is deleted with it and wireFocus need keep no pointer.
    FocusWiring(QLineEdit *box, FocusSteps steps) : QObject(box), box_(box), steps_(std::move(steps))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every branch returns false, so the box still receives all its own events.
        if (watched != box_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            // Switching windows moves no focus inside a screen: only the first FocusIn counts.
            if (focused_)
                break;
            focused_ = true;
            // A click places the cursor after focusing; select again once the click is done.
            selectOnRelease_ = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            RealcaCor(box_);
            SeleccionaTexto(box_);
            if (steps_.afterGot)
                steps_.afterGot();
            break;
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Leaving for another window or a popup such as a context menu keeps the highlight and
            // runs no steps; a FocusOut with no counted FocusIn is ignored too.
            if (!focused_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            focused_ = false;
            // Drops a pending reselect so a later release cannot select text after the focus has
            // gone.
            selectOnRelease_ = false;
            if (steps_.beforeLost)
                steps_.beforeLost();
            RestauraCor(box_);
            if (steps_.afterLost)
                steps_.afterLost();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (selectOnRelease_) {
                selectOnRelease_ = false;
                // Let the line edit finish the release first.
                QMetaObject::invokeMethod(box_, [box = box_] { SeleccionaTexto(box); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit *box_;
    FocusSteps steps_;
    bool selectOnRelease_ = false;
    bool focused_ = false;
};
} // namespace

void RealcaCor(QWidget *box) { setBase(box, highlightColour()); }

void SeleccionaTexto(QLineEdit *box)
{
    // Selects from 0 to the text's length; on empty text nothing is selected.
    box->setSelection(0, box->text().size());
}

void RestauraCor(QWidget *box) { setBase(box, normalColour()); }

QColor backgroundColour(const QWidget *box) { return box->palette().color(QPalette::Base); }

void wireFocus(QLineEdit *box, FocusSteps steps) { new FocusWiring(box, std::move(steps)); }

} // namespace ui
