/*
 * Runs the supervisor screen: a masked password box, then a box of dorvos to add and two buttons.
 * The password is checked on leaving its box or on Enter, against a hash read from the database at
 * each check. A match sets the operator to Super, and any other result clears it. After a check
 * the amount box and OK open, and OK hands the amount to a callback, which the opener routes to
 * the counter screen's caption. openPasswordScreen keeps one such screen at a time, modal or
 * modeless.
 */
#include "access/password_form.h"

#include "counter/dorvos_form.h"
#include "data/database.h"
#include "data/definicoes.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "settings/modulo.h"
#include "ui_common/focus.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QPushButton>

namespace acesso {

PasswordForm::PasswordForm(std::function<void(const QString &)> setDorvos, QWidget *parent)
    : ui::Form(parent), setDorvos_(std::move(setDorvos))
{
    setObjectName(QStringLiteral("Password"));
    setWindowTitle(QStringLiteral("Administrador do sistema"));
    setFixedSize(ui::twips(3100), ui::twips(2900));

    auto *prompt = new QLabel(QStringLiteral("Digite a Palavra Chave:"), this);
    prompt->setObjectName(QStringLiteral("Label1(0)"));
    prompt->setGeometry(ui::twipsRect(780, 360, 1755, 225));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setGeometry(ui::twipsRect(780, 600, 1695, 345));
    ui::setMaskCharacter(Password, QLatin1Char('#'));
    auto *dorvosPrompt = new QLabel(QStringLiteral("Dorvos a Somar:"), this);
    dorvosPrompt->setObjectName(QStringLiteral("Label1(1)"));
    dorvosPrompt->setGeometry(ui::twipsRect(1050, 1230, 1275, 225));
    Text1 = new QLineEdit(QStringLiteral("0"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(ui::twipsRect(1020, 1470, 1215, 345));
    // Closed until the first password check, like OK1.
    Text1->setEnabled(false);
    OK0 = new QPushButton(QStringLiteral("&Sair"), this);
    OK0->setObjectName(QStringLiteral("OK(0)"));
    OK0->setGeometry(ui::twipsRect(300, 2310, 975, 435));
    OK1 = new QPushButton(QStringLiteral("OK"), this);
    OK1->setObjectName(QStringLiteral("OK(1)"));
    OK1->setGeometry(ui::twipsRect(1800, 2310, 975, 435));
    OK1->setEnabled(false);
    setTabOrder(Password, Text1);
    setTabOrder(Text1, OK0);
    setTabOrder(OK0, OK1);

    keys().bind(OK0, [this] { OK_Click(0); });
    keys().bind(OK1, [this] { OK_Click(1); });
    ui::wireFocus(Text1);

    // The check runs on leaving the box and on Enter in it (which also moves the focus on).
    class PasswordEvents : public QObject {
    public:
        explicit PasswordEvents(PasswordForm *form) : QObject(form), form_(form) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent *>(event)->reason();
                // Focus lost to another window or a popup is not leaving the box, so it does not
                // check.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    form_->checkPassword();
            } else if (event->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent *>(event)->key();
                if (k == Qt::Key_Return || k == Qt::Key_Enter)
                    form_->checkPassword();
            }
            // The events still reach the line edit, so Enter and focus changes behave as usual.
            return false;
        }

    private:
        PasswordForm *form_;
    };
    Password->installEventFilter(new PasswordEvents(this));
    Password->setFocus();
}

void PasswordForm::checkPassword()
{
    // Moving the focus on (or an error box) leaves the password field: that is not a second check.
    if (checking_)
        return;
    // checking_ is reset on every exit, including the return after an error box.
    const QScopedValueRollback guard(checking_, true);
    startup::Geral &g = startup::geral();
    // Read at every check: a password changed on another workstation holds at once.
    QString hash;
    // If the read fails, the error is shown and hash stays empty for the check below.
    try {
        hash = data::hashDoSegredo(data::currentLocation(), data::Segredo::PalavraChave, g.settings).hash;
    } catch (const rt::RuntimeError &e) {
        QString text = QStringLiteral("Erro Nº ") + QString::number(e.number());
        if (!e.description().isEmpty())
            text += QStringLiteral("\n\r") + e.description();
        ui::msgBox(this, text, QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
    }
    // Operator rights live in the shared startup state, not in this screen, so a failed check
    // clears a Super set earlier.
    g.Operador = startup::verifySecret(Password->text(), hash) ? QStringLiteral("Super") : QString();
    // The amount box and OK open whatever the check's result.
    Text1->setEnabled(true);
    OK1->setEnabled(true);
    // This focus change leaves the password box; the checking_ guard keeps it from checking again.
    Text1->setFocus(Qt::OtherFocusReason);
}

void PasswordForm::OK_Click(int index)
{
    if (index == 0) {
        close();
    } else if (index == 1) {
        // The callback may be empty; the screen still closes.
        if (setDorvos_)
            setDorvos_(Text1->text());
        close();
    }
}

void openPasswordScreen(QWidget *mainScreen, bool modal)
{
    // The QPointer turns null when the screen is deleted on close, so a new screen is made only
    // when none is open.
    static QPointer<PasswordForm> open;
    if (open) {
        open->raise();
        open->activateWindow();
        // Asked for modally while a modeless one is open, the same screen is run modally.
        if (modal)
            open->exec();
        return;
    }
    // Guarded so the callback does nothing once the main screen is gone or is not a counter
    // screen.
    QPointer<QWidget> owner(mainScreen);
    auto setDorvos = [owner](const QString &text) {
        if (auto *form = qobject_cast<counter::DorvosForm *>(owner.data()))
            form->setDorvosCaption(text);
    };
    // Modeless from the menu: a window of its own, so the counter stays usable.
    auto *form = new PasswordForm(setDorvos, modal ? mainScreen : nullptr);
    // Deletion on close is what clears the static pointer.
    form->setAttribute(Qt::WA_DeleteOnClose);
    open = form;
    ui::centreOnScreen(form);
    if (modal)
        form->exec();
    else
        form->show();
}

} // namespace acesso
