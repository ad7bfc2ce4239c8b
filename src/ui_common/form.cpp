/*
 * Shared window behaviour for the screens. FormKeys filters key presses application-wide and keeps
 * only those for its own window. It maps Enter to the focused button or else the default, and
 * Escape to the cancel button, running bound handlers directly. Form stops QDialog's own
 * Enter/Escape handling and autoDefault, so only FormKeys acts on those keys. setMaskCharacter
 * swaps a line edit's style to choose its password character.
 */
#include "ui_common/form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace ui {

void centreOnScreen(QWidget *window)
{
    // A window not yet on a screen uses the primary one; with no screen at all it stays where it
    // is.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->geometry();
    const QRect frame = window->frameGeometry();
    // Centres on the whole screen geometry: a 1920-wide screen and a 400-wide frame give x = 0 +
    // (1920 - 400) / 2 = 760.
    window->move(avail.x() + (avail.width() - frame.width()) / 2, avail.y() + (avail.height() - frame.height()) / 2);
}

void useScreenFont()
{
    QFont font = QApplication::font();
    // Later families are used when the first is not installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(8);
    QApplication::setFont(font);
}

FormKeys::FormKeys(QWidget *window) : QObject(window), window_(window)
{
    // Key presses go to the focused child, not the window, so the filter sits on the application
    // and checks the window itself.
    qApp->installEventFilter(this);
}

void FormKeys::bind(QPushButton *button, std::function<void()> handler)
{
    // Without this QDialog would make a focused button the default.
    button->setAutoDefault(false);
    handlers_.insert(button, handler);
    QObject::connect(button, &QPushButton::clicked, window_, [handler] { handler(); });
}

void FormKeys::setDefault(QPushButton *button)
{
    // default_ is a QPointer, so an earlier default that was deleted reads as null here.
    if (default_)
        default_->setDefault(false);
    default_ = button;
    if (button)
        button->setDefault(true);
}

void FormKeys::setCancel(QPushButton *button) { cancel_ = button; }

void FormKeys::press(QPushButton *button)
{
    const auto it = handlers_.constFind(button);
    if (it != handlers_.constEnd())
        (*it)();
    else if (button)
        button->click();
}

bool FormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Keys for other windows pass through; while a menu or list popup is open, Enter and Escape
    // belong to it.
    if (widget->window() != window_ || QApplication::activePopupWidget())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad one leaves the key alone, so keypad Enter counts but
    // Shift+Enter does not.
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return false;
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A focused button takes Enter itself.
        if (auto *focused = qobject_cast<QPushButton *>(widget); focused && focused->isEnabled()) {
            press(focused);
            // Returning true consumes the key, so the focused widget never sees it.
            return true;
        }
        if (default_) {
            press(default_);
            return true;
        }
    } else if (k == Qt::Key_Escape && cancel_) {
        press(cancel_);
        return true;
    }
    return false;
}

Form::Form(QWidget *parent) : QDialog(parent), keys_(this) {}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Unlike a dialog, a screen neither closes on Escape nor presses a button on Enter by itself.
    const int k = event->key();
    // Ignored rather than handled, so QDialog never accepts or rejects on these keys when FormKeys
    // has no button for them.
    if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent *event)
{
    // Covers buttons added after construction; only the current default keeps autoDefault.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b != keys_.defaultButton())
            b->setAutoDefault(false);
    QDialog::showEvent(event);
}

namespace {
class MaskStyle : public QProxyStyle {
public:
    explicit MaskStyle(QChar mask) : QProxyStyle(), mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_.unicode();
        // A zero delay means a typed character is never shown, even briefly.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    QChar mask_;
};
} // namespace

void setMaskCharacter(QLineEdit *box, QChar mask)
{
    auto *style = new MaskStyle(mask);
    // setStyle does not take ownership, so the box parents the style and frees it.
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

} // namespace ui
