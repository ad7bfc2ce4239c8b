#include "prizes/criapremios.h"

#include "data/manutencao_premios.h"
#include "export/exporta_excel.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "prizes/impressao_premios.h"
#include "settings/modulo.h"
#include "ui_common/errordetail.h"
#include "ui_common/focus.h"
#include "ui_common/grid.h"
#include "ui_common/manutencao.h"
#include "ui_common/printjob.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace prizes {

namespace {
const QChar kTab = QLatin1Char('\t');
constexpr int kCols = 4;

using ui::kAlterar;
using ui::kGridRows;
using ui::kInserir;
using ui::button;
using ui::place;

QString number(const std::optional<qint32> &value) { return value ? QString::number(*value) : QString(); }
} // namespace

CriaPremios::CriaPremios(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("CriaPremios"));
    setWindowTitle(QStringLiteral("Criação e Manutenção de Prémios"));
    buildScreen();

    ui::centreOnScreen(this);
    Alterado = 0;
    ui::setupColumns(Listagem, {
        {"Descrição do Prémio", 4510, Qt::AlignLeft | Qt::AlignBottom},
        {"Dorvos", 1305, Qt::AlignRight | Qt::AlignVCenter},
        {"Total de Saídas", 1305, Qt::AlignRight | Qt::AlignVCenter},
        {"Movimento Gerado", 1505, Qt::AlignRight | Qt::AlignVCenter},
    });
    // The headings were written through the current cell: the last column stays current.
    Listagem->setCol(kCols - 1);
    Linha = 1;
    keys().press(Visualizar);
}

void CriaPremios::buildScreen()
{
    setFixedSize(ui::twips(9540), ui::twips(7080));

    QFrame *ferramentas = ui::raisedPanel(this, "", 60, 60, 2400, 735);
    Visualizar = button(ferramentas, "Visualizar", QStringLiteral("     V&isualizar"), 90, 90);
    Excel = place<QPushButton>(ferramentas, "Excel", 1590, 90, 735, 555);
    Excel->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto *ordenarPor = place<QGroupBox>(this, "", 2580, 0, 3360, 1395);
    ordenarPor->setTitle(QStringLiteral("Ordenar por"));
    ui::createOrderOptions(ordenarPor, Ordenar,
                           {QStringLiteral("Descrição"), QStringLiteral("Dorvos"), QStringLiteral("Total de saídas")}, 240,
                           300, 2800);

    auto *totalPanel = place<QGroupBox>(this, "", 6060, 0, 3420, 705);
    totalPanel->setTitle(QStringLiteral("Total de Prémios"));
    Total_mov = ui::valueLabel(totalPanel, "Total_mov", 120, 300, 3180);

    QFrame *saida = ui::raisedPanel(this, "", 6060, 780, 3420, 615);
    imprimir = button(saida, "imprimir", QStringLiteral("       &Imprimir"), 90, 30);
    sair = button(saida, "sair", QStringLiteral("      &Sair"), 1875, 30);

    Listagem = new ui::Grid(kCols, kGridRows, this);
    Listagem->setGeometry(ui::twipsRect(60, 1500, 9420, 4215));

    QFrame *entrada = ui::raisedPanel(this, "", 60, 5775, 9420, 555);
    Designacao_mov = place<QLineEdit>(entrada, "Designação_mov", 60, 120, 4510, 315);
    Dorvos_mov = place<QLineEdit>(entrada, "Dorvos_mov", 4570, 120, 1305, 315);
    Dorvos_mov->setAlignment(Qt::AlignRight);
    Dorvos_mov->setText(QStringLiteral("0"));
    Bot_Linha = button(entrada, "Bot_Linha", kInserir, 7875, 60, 1455, 435);

    QFrame *gravacao = ui::raisedPanel(this, "", 60, 6390, 3060, 615);
    Bot_grava = button(gravacao, "Bot_grava", QStringLiteral("       &Gravar"), 60, 30);
    Bot_grava->setEnabled(false);
    Bot_eliminar = button(gravacao, "Bot_eliminar", QStringLiteral("      &Eliminar"), 1545, 30);

    setTabOrder(Designacao_mov, Dorvos_mov);
    setTabOrder(Dorvos_mov, Bot_Linha);
    setTabOrder(Bot_Linha, Bot_grava);
    setTabOrder(Bot_grava, Bot_eliminar);
    setTabOrder(Bot_eliminar, imprimir);
    setTabOrder(imprimir, sair);
    setTabOrder(sair, Visualizar);
    setTabOrder(Visualizar, Excel);
    setTabOrder(Excel, Ordenar[1]);
    setTabOrder(Ordenar[1], Listagem);

    keys().bind(Visualizar, [this] { Visualizar_Click(); });
    keys().bind(Excel, [this] { Excel_Click(); });
    keys().bind(imprimir, [this] { imprimir_Click(); });
    keys().bind(sair, [this] { sair_Click(); });
    keys().bind(Bot_Linha, [this] { Bot_Linha_Click(); });
    keys().bind(Bot_grava, [this] { Bot_grava_Click(); });
    keys().bind(Bot_eliminar, [this] { Bot_eliminar_Click(); });
    connect(Listagem, &ui::Grid::Click, this, [this] { Listagem_Click(); });
    connect(Listagem, &ui::Grid::DblClick, this, [this] { Listagem_DblClick(); });

    ui::wireFocus(Designacao_mov);
    ui::wireFocus(Dorvos_mov, {.afterLost = [this] { keys().setDefault(Bot_Linha); }});
}

int CriaPremios::ordem() const { return ui::checkedOrder(Ordenar); }

void CriaPremios::Visualizar_Click()
{
    // The table is read before the grid is cleared: a listing that fails leaves the grid, the
    // count and Linha as they were, in step with one another.
    std::vector<data::PremioListado> premios;
    try {
        premios = data::listarPremios(data::currentLocation(), ordem());
    } catch (const rt::RuntimeError &e) {
        // No current record and an invalid call are passed over: the listing goes on, empty.
        if (e.number() != data::NoCurrentRecord && e.number() != rt::InvalidCall) {
            ui::msgBox(this, ui::withDetail(QStringLiteral("Erro visualização de prémios nº ") +
                                                QString::number(e.number()),
                                            e));
            return;
        }
    }

    LimpaListagem();
    std::vector<QString> cells;
    cells.reserve(premios.size() * kCols);
    for (data::PremioListado &premio : premios) {
        cells.push_back(std::move(premio.descricao));
        cells.push_back(number(premio.dorvos));
        cells.push_back(number(premio.saidas));
        // In 64 bits: the product of two 32-bit fields does not overflow.
        cells.push_back(premio.dorvos && premio.saidas
                            ? rt::Format(double(qint64(*premio.saidas) * *premio.dorvos),
                                         QStringLiteral("###,###,###,##0.00"))
                            : QString());
    }
    // The prizes fill rows 1, 2, 3 ... above the filler rows.
    Listagem->addRows(1, std::move(cells));
    Total_mov->setText(rt::Format(double(premios.size()), QStringLiteral("###,###")));
    Linha = int(premios.size()) + 1;
    // While the form loads it is hidden and takes no focus.
    if (isVisible())
        Designacao_mov->setFocus(Qt::OtherFocusReason);
}

void CriaPremios::LimpaListagem() { ui::LimpaListagem(Listagem, kCols - 1); }

void CriaPremios::CalculaExtracto() {}

void CriaPremios::Bot_Linha_Click()
{
    Bot_grava->setEnabled(true);
    Alterado = 1;
    if (Designacao_mov->text().isEmpty()) {
        ui::beep();
        return;
    }
    const bool alterar = Bot_Linha->text() == kAlterar;
    int alvo = 0;
    if (alterar) {
        alvo = Listagem->row();
        // A click that beeped on a filler row left it current: a line written there would lie
        // beyond Linha, where the save never reads.
        if (alvo < 1 || alvo >= Linha) {
            ui::beep();
            return;
        }
        Listagem->removeItem(alvo);
    } else {
        Total_mov->setText(QString::number(ui::shownCount(Total_mov->text()) + 1));
        alvo = Linha;
        ++Linha;
    }
    Listagem->addItem(Designacao_mov->text() + kTab + Dorvos_mov->text(), alvo);
    CalculaExtracto();
    if (alterar)
        Bot_Linha->setText(kInserir);
    Dorvos_mov->setText(QStringLiteral("0"));
    Designacao_mov->setFocus(Qt::OtherFocusReason);
}

void CriaPremios::Bot_grava_Click()
{
    try {
        // The rows are read where they stand: the current cell, which an alteration uses, stays.
        std::vector<data::LinhaPremio> linhas;
        for (int i = 1; i < Linha; ++i) {
            const QString descricao = Listagem->text(i, 0);
            if (descricao.isEmpty())
                break;
            linhas.push_back({descricao, Listagem->text(i, 1)});
        }
        data::gravarPremios(data::currentLocation(), linhas);
    } catch (const rt::RuntimeError &e) {
        ui::showSaveError(this, QStringLiteral("Grava Prémios"), QStringLiteral("Bot_grava"), e);
        return;
    }
    Alterado = 0;
}

void CriaPremios::Bot_eliminar_Click()
{
    // Reserved to the level "[Supervisor]", which no screen grants: the login gives "Super" at most.
    ui::msgBox(this, QStringLiteral("Acesso Negado! Só o Supervisor do sistema é que tem acesso à eliminação"),
               QStringLiteral("Aviso de acesso"), QMessageBox::Information);
}

void CriaPremios::Listagem_Click()
{
    if (ui::chosenLine(Listagem, true) == 0)
        return;
    Designacao_mov->setText(Listagem->text());
    Listagem->setCol(1);
    Dorvos_mov->setText(Listagem->text());
    Bot_Linha->setText(kAlterar);
}

void CriaPremios::Listagem_DblClick()
{
    // The heading is no prize (its click has just beeped).
    const int row = ui::chosenLine(Listagem, true);
    if (row == 0)
        return;
    if (ui::msgBox(this, QStringLiteral("Deseja eliminar este prémio?"), QStringLiteral("Mensagem de Confirmação"),
                   QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    Bot_grava->setEnabled(true);
    Alterado = 1;
    Listagem->removeItem(row);
    --Linha;
    Total_mov->setText(QString::number(Linha - 1));
    Bot_Linha->setText(kInserir);
    CalculaExtracto();
}

void CriaPremios::sair_Click()
{
    if (Alterado == 1 &&
        ui::msgBox(this, QStringLiteral("Deseja abandonar o documento sem gravar"), QStringLiteral("Mensagem de alerta"),
                   QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        Bot_grava->setFocus(Qt::OtherFocusReason);
        return;
    }
    close();
}

void CriaPremios::Excel_Click()
{
    // Cost, stock-outs and movement are numbers in the format the grid shows them; the
    // description stays text.
    exportacao::ExportaExcel(*Listagem, this,
                             {{1, QStringLiteral("0")}, {2, QStringLiteral("0")}, {3, QStringLiteral("#,##0.00")}});
}

void CriaPremios::imprimir_Click()
{
    // The order word is the option chosen now, whatever order the grid was filled in. The grid's
    // current cell stays where the user left it: Alterar writes to that row.
    const int ordemAgora = ordem();
    ui::imprime(this, QStringLiteral("Listagem de prémios"), [&](printing::Printer &p) {
        ImprimePremios(p, *Listagem, ordemAgora, startup::geral().NomeLoja);
    });
}

} // namespace prizes
