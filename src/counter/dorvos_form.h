#pragma once
// The counter: the main screen where a card is looked up, a sale's dorvos are credited and
// dorvos are redeemed for a prize. Everything else is reached from its menus.
#include "platform/operacao_pendente.h"
#include "ui_common/form.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace counter {

// The maintenance screens behind the menu "&Manutenção e listagens", by element of Manut1.
// Each module registers its screen; the menu opens it modal, only for the operator "Super".
using ScreenFactory = std::function<QDialog *(QWidget *parent)>;
void registerMaintenanceScreen(int index, ScreenFactory factory);

// Opens the password screen; modal when the main screen asks for it on a non-numeric sale.
using PasswordOpener = std::function<void(QWidget *mainScreen, bool modal)>;
void registerPasswordScreen(PasswordOpener opener);

class DorvosForm : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the process's whole command line after the program name (the sale's dorvos).
    explicit DorvosForm(const QString &commandLine, QWidget *parent = nullptr);

    ui::FormKeys &keys() { return keys_; }
    // The caption of the label Dorvos: the sale's dorvos (the password screen may set it).
    void setDorvosCaption(const QString &text);

    // Handlers, as the buttons and menus raise them.
    void Bot_grava_Click();
    void Bot_Premios_Click();
    void Descontar_Click();
    void Sair2_Click();
    void Bot_sair_Click();
    void CPremios_Click();
    void manu0_Click();
    void Manut1_Click(int index);

private:
    void buildScreen();
    void load(const QString &commandLine);
    void codCartaoGotFocus();
    void askPasswordIfNeeded();
    void writeHandoff();
    void putOnClipboard(const QString &text);

    ui::FormKeys keys_;
    QFrame *Painel1 = nullptr;
    QFrame *Painel2 = nullptr;
    QLineEdit *CodCartao = nullptr;
    QLineEdit *Nome = nullptr;
    QLabel *Dorvos = nullptr;
    QLabel *Totaldorvos = nullptr;
    QPushButton *Bot_grava = nullptr;
    QPushButton *Bot_Premios = nullptr;
    QPushButton *Bot_sair = nullptr;
    QLineEdit *CodCartao2 = nullptr;
    QComboBox *CPremios = nullptr;
    QComboBox *CPremios2 = nullptr;
    QLabel *Desconto = nullptr;
    QLabel *Totaldorvos2 = nullptr;
    QLabel *Label1_4 = nullptr;
    QLabel *Label1_5 = nullptr;
    QCheckBox *Imprime = nullptr;
    QPushButton *Descontar = nullptr;
    QPushButton *Sair2 = nullptr;
    QAction *manu0 = nullptr;
    bool askingPassword_ = false;
    rt::OperacaoPendente credito_; // kept across a failed try, so a retry cannot apply twice
    rt::OperacaoPendente desconto_;
};

} // namespace counter
