#pragma once
// The supervisor's prize screen: the whole catalogue in a grid, with each prize's stock-outs and
// the dorvos they represent; lines are entered, altered and deleted in the grid only, and the
// save rewrites the table from the grid.
#include "platform/operacao_pendente.h"
#include "ui_common/form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui { class Grid; }

namespace prizes {

class CriaPremios : public ui::Form {
    Q_OBJECT
public:
    // Builds the screen and lists every prize, by description.
    explicit CriaPremios(QWidget *parent = nullptr);

    // For the printout and the export: the grid and the chosen order (1 description, 2 dorvos,
    // 3 stock-outs).
    ui::Grid *listagem() const { return Listagem; }
    int ordem() const;
    // The grid row the next insertion uses, and whether the list holds unsaved changes.
    int linha() const { return Linha; }
    bool alterado() const { return Alterado != 0; }

    // Handlers, as the buttons and the grid raise them.
    void Visualizar_Click();
    void Excel_Click();
    void imprimir_Click();
    void sair_Click();
    void Bot_Linha_Click();
    void Bot_grava_Click();
    void Bot_eliminar_Click();
    void Listagem_Click();
    void Listagem_DblClick();

    // Trims the grid to the heading and 8 blank rows.
    void LimpaListagem();
    // Run after every change of the lines; the totals of this screen come from the listing only.
    void CalculaExtracto();

private:
    void buildScreen();

    QPushButton *Visualizar = nullptr;
    QPushButton *Excel = nullptr;
    ui::Grid *Listagem = nullptr;
    QLineEdit *Designacao_mov = nullptr;
    QLineEdit *Dorvos_mov = nullptr;
    QPushButton *Bot_Linha = nullptr;
    QRadioButton *Ordenar[4] = {};
    QLabel *Total_mov = nullptr;
    QPushButton *Bot_grava = nullptr;
    QPushButton *Bot_eliminar = nullptr;
    QPushButton *imprimir = nullptr;
    QPushButton *sair = nullptr;

    // Always the number of prize rows plus one; 32-bit like the card screen's.
    int Linha = 1;
    quint8 Alterado = 0;
    rt::OperacaoPendente gravacao_; // kept across a failed save, so trying again cannot apply it twice
};

} // namespace prizes
