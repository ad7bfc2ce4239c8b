#pragma once
// The card batch screen: creates a run of new cards at once, behind an access code of its own.
#include "ui_common/form.h"

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace acesso {

class Cria : public ui::Form {
    Q_OBJECT
public:
    explicit Cria(QWidget *parent = nullptr);

    // Handlers, as the boxes and the button raise them.
    void Text1_Change();
    void Bot_grava_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *Text1 = nullptr;
    QFrame *SSPanel1 = nullptr;
    QLineEdit *CodigoX = nullptr;
    QLineEdit *CodigoY = nullptr;
    QPushButton *Bot_grava = nullptr;
    QLabel *Contar = nullptr;

    QString unlockedWith_; // the text that opened the panel: no need to verify it again
    std::optional<QString> accessHash_; // read from the database at the first text long enough
    bool running_ = false;
    bool closeAsked_ = false;
};

} // namespace acesso
