#pragma once
// The supervisor's card screen: lists the cards of a code range in a chosen order, and alters,
// adds or deletes one card at a time, each change written at once.
#include "ui_common/form.h"

#include <QHash>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace rt { class RuntimeError; }
namespace ui { class Grid; }

namespace cards {

class Manutcar : public ui::Form {
    Q_OBJECT
public:
    // Builds the screen and lists every card, by code.
    explicit Manutcar(QWidget *parent = nullptr);

    // For the printout and the export: the grid, the chosen order (1 code, 2 name, 3 dorvos)
    // and the caption of Tdorvos.
    ui::Grid *listagem() const { return Listagem; }
    int ordem() const;
    QString totalDorvos() const;
    // The grid row the next insertion uses.
    int linha() const { return Linha; }

    // Handlers, as the buttons and the grid raise them.
    void Visualizar_Click();
    void Excel_Click();
    void imprimir_Click();
    void sair_Click();
    void Bot_Linha_Click();
    void Listagem_Click();
    void Listagem_DblClick();

    // Trims the grid to the heading and 8 blank rows.
    void LimpaListagem();
    // Sums the dorvos column into Tdorvos and points Linha past the last row.
    void CalculaExtracto();
    // Writes grid row Linha to the cards table.
    void GravaLinha();

private:
    void buildScreen();
    void showSaveError(const QString &module, const QString &routine, const rt::RuntimeError &e);
    // After a refused alteration of a card changed elsewhere: shows it as stored now, ready to be
    // altered again. False when it cannot be read (gone, or the database failed).
    bool mostraCartaoActual();

    QTabWidget *SSTab1 = nullptr;
    QLineEdit *CodigoX = nullptr;
    QLineEdit *CodigoY = nullptr;
    QRadioButton *Ordenar[4] = {};
    QPushButton *Visualizar = nullptr;
    QPushButton *Excel = nullptr;
    QPushButton *imprimir = nullptr;
    QPushButton *sair = nullptr;
    ui::Grid *Listagem = nullptr;
    QLabel *Total_mov = nullptr;
    QLineEdit *Codigo = nullptr;
    QLineEdit *Nome = nullptr;
    QLineEdit *Dorvos_mov = nullptr;
    QLabel *Id = nullptr;
    QPushButton *Bot_Linha = nullptr;
    QLabel *Tdorvos = nullptr;

    // 32-bit: a listing may hold more lines than a 16-bit number counts.
    int Linha = 1;
    // The stored balance of each record as this screen last read or wrote it: an altered line is
    // written only while the table still holds that balance.
    QHash<qint64, std::optional<qint32>> lidos_;
};

} // namespace cards
