/*
 * Shows message boxes and plays the beep, with a process-wide hook that can replace both for
 * tests. Once testhook::enable is called, msgBox records each box, calls onShow, and answers from
 * the one-shot nextAnswer or from the box's own buttons, all without showing anything. beep only
 * counts. clear resets what was recorded and the queued answer and callback, but leaves the hook
 * enabled.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <optional>
#include <functional>

namespace ui {

namespace {
// The single hook state shared by msgBox, beep and every testhook function.
struct Hook {
    bool enabled = false;
    QList<ShownBox> shown;
    int beeps = 0;
    std::optional<QMessageBox::StandardButton> nextAnswer;
    std::function<void(const ShownBox &)> onShow;
};
Hook &hook()
{
    // A function-local static is created on first use.
    static Hook h;
    return h;
}

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    // Walks the button flags from the lowest bit up. For Yes|No this returns Yes, because Yes has
    // the lower flag value.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}
} // namespace

QString applicationTitle() { return QStringLiteral("Dorvos"); }

QMessageBox::StandardButton msgBox(QWidget *parent, const QString &text, const QString &title,
                                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    // The recorded box keeps the text exactly as passed, including any "\n\r".
    const ShownBox box{text, title.isEmpty() ? applicationTitle() : title, icon, buttons};
    Hook &h = hook();
    if (h.enabled) {
        h.shown.append(box);
        if (h.onShow)
            h.onShow(box);
        if (h.nextAnswer) {
            // The queued answer applies to this box only and is then reset.
            const auto answer = *h.nextAnswer;
            h.nextAnswer.reset();
            return answer;
        }
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        if (buttons & QMessageBox::Ok)
            return QMessageBox::Ok;
        return firstButton(buttons);
    }
    QString shownText = text;
    // Turns each "\n\r" pair into one line break before the box is shown.
    shownText.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox mb(icon, box.title, shownText, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(mb.exec());
}

void beep()
{
    Hook &h = hook();
    if (h.enabled) {
        // While the hook is enabled, a beep is only counted and makes no sound.
        ++h.beeps;
        return;
    }
    QApplication::beep();
}

namespace testhook {
void enable() { hook().enabled = true; }
void disable() { hook().enabled = false; }
bool enabled() { return hook().enabled; }
void setNextAnswer(QMessageBox::StandardButton answer) { hook().nextAnswer = answer; }
void setOnShow(std::function<void(const ShownBox &)> callback) { hook().onShow = std::move(callback); }
const QList<ShownBox> &shown() { return hook().shown; }
int beeps() { return hook().beeps; }
// Leaves enabled as it is, so tests can reset between cases without switching the hook off.
void clear()
{
    Hook &h = hook();
    h.shown.clear();
    h.beeps = 0;
    h.nextAnswer.reset();
    h.onShow = nullptr;
}
} // namespace testhook

} // namespace ui
