#pragma once
// What every screen shares: twip geometry, centring, and the default (Enter) and cancel (Escape)
// buttons that the screens switch as their mode changes. Enter runs the default button's handler
// even while the button is disabled: the handlers test their own state and beep.
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <functional>

#include <QPushButton>
class QLineEdit;

namespace ui {

// 1440 twips to the inch at 96 dots per inch.
constexpr int twips(int t) { return (t + 7) / 15; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void centreOnScreen(QWidget *window);

// The screens were drawn in twips for an 8-point sans serif; a wider desktop font would cut
// their captions, so the program asks for that size (the tests keep Qt's default font).
void useScreenFont();

// Default and cancel buttons of one window.
class FormKeys : public QObject {
public:
    explicit FormKeys(QWidget *window);

    // Connects the button's click to its handler; Enter / Escape run the same handler.
    void bind(QPushButton *button, std::function<void()> handler);
    void setDefault(QPushButton *button);
    void setCancel(QPushButton *button);
    QPushButton *defaultButton() const { return default_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Runs a bound button's handler, as a click would, whatever its enabled state.
    void press(QPushButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QPointer<QPushButton> default_;
    QPointer<QPushButton> cancel_;
    QHash<QPushButton *, std::function<void()>> handlers_;
};

// Base of the secondary screens: a dialog that leaves Enter and Escape to FormKeys.
class Form : public QDialog {
public:
    explicit Form(QWidget *parent = nullptr);
    FormKeys &keys() { return keys_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FormKeys keys_;
};

// Shows a line edit's typed characters as mask (for example '*' or '#').
void setMaskCharacter(QLineEdit *box, QChar mask);

} // namespace ui
