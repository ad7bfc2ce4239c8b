#pragma once
// The password screen: grants the supervisor level and can hand a sale's dorvos to the counter.
#include "ui_common/form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace acesso {

class PasswordForm : public ui::Form {
    Q_OBJECT
public:
    // setDorvos receives the text of Text1 when "OK" is pressed.
    explicit PasswordForm(std::function<void(const QString &)> setDorvos, QWidget *parent = nullptr);

    void OK_Click(int index);

private:
    void checkPassword();
    bool checking_ = false;

    std::function<void(const QString &)> setDorvos_;
    QLineEdit *Password = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *OK0 = nullptr;
    QPushButton *OK1 = nullptr;
};

// Opens the single password screen for the counter: modal, or modeless (raised when already open).
void openPasswordScreen(QWidget *mainScreen, bool modal);

} // namespace acesso
