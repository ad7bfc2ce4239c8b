#include "cards/manutcar.h"

#include "cards/impressao_cartoes.h"
#include "data/manutencao_cartoes.h"
#include "export/exporta_excel.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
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
#include <QTabWidget>


namespace cards {

namespace {
const QChar kTab = QLatin1Char('\t');
constexpr int kCols = 4;

using ui::button;
using ui::caption;
using ui::kAlterar;
using ui::kGridRows;
using ui::kInserir;
using ui::place;
using ui::shownCount;
using ui::valueLabel;
using ui::withDetail;

const QString kLf = QStringLiteral("\n\r");

// The dorvos cell of a line, as the recount reads it: plain digits directly, anything else by the
// locale's rules; null when it is no 32-bit balance.
std::optional<qint32> cellNumber(const QString &text)
{
    bool plain = false;
    const int value = text.toInt(&plain);
    if (plain)
        return value;
    if (!rt::IsNumeric(text))
        return std::nullopt;
    try {
        return rt::CLng(text);
    } catch (const rt::RuntimeError &) {
        return std::nullopt;
    }
}

} // namespace

Manutcar::Manutcar(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("Manutcar"));
    setWindowTitle(QStringLiteral("Listagens e manutênção de cartões"));
    buildScreen();

    ui::centreOnScreen(this);
    ui::setupColumns(Listagem, {
        {"Código", 1305, Qt::AlignLeft | Qt::AlignBottom},
        {"Nome", 6000, Qt::AlignLeft | Qt::AlignBottom},
        {"Dorvos", 1305, Qt::AlignRight | Qt::AlignVCenter},
        {" ", 400, Qt::AlignLeft | Qt::AlignBottom},
    });
    Linha = 1;
    keys().press(Visualizar);
}

void Manutcar::buildScreen()
{
    setFixedSize(ui::twips(9855), ui::twips(7065));

    SSTab1 = place<QTabWidget>(this, "SSTab1", 120, 120, 4815, 1455);
    auto *tab0 = new QWidget;
    auto *tab1 = new QWidget;
    SSTab1->addTab(tab0, QStringLiteral("Parametros"));
    SSTab1->addTab(tab1, QStringLiteral("Ordenação"));
    caption(tab0, QStringLiteral("Do código:"), 120, 165, 1335);
    CodigoX = place<QLineEdit>(tab0, "CódigoX", 1500, 120, 2415, 315);
    CodigoX->setText(QStringLiteral("0"));
    caption(tab0, QStringLiteral("até ao código:"), 120, 585, 1335);
    CodigoY = place<QLineEdit>(tab0, "CódigoY", 1500, 540, 2415, 315);
    CodigoY->setText(QStringLiteral("9999999999999"));
    ui::createOrderOptions(tab1, Ordenar, {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos")},
                           240, 90, 2000);

    Visualizar = button(this, "Visualizar", QStringLiteral("     V&isualizar"), 5100, 165);
    imprimir = button(this, "imprimir", QStringLiteral("       &Imprimir"), 6660, 165);
    sair = button(this, "sair", QStringLiteral("      &Sair"), 8220, 165);
    Excel = place<QPushButton>(this, "Excel", 5100, 855, 735, 555);
    Excel->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto *totalPanel = place<QGroupBox>(this, "", 6660, 780, 3015, 705);
    totalPanel->setTitle(QStringLiteral("Total de cartões"));
    Total_mov = valueLabel(totalPanel, "Total_mov", 120, 300, 2775);

    Listagem = new ui::Grid(kCols, kGridRows, this);
    Listagem->setGeometry(ui::twipsRect(120, 1680, 9555, 4215));

    Codigo = place<QLineEdit>(this, "Código", 120, 6000, 1305, 315);
    Nome = place<QLineEdit>(this, "Nome", 1440, 6000, 5985, 315);
    Dorvos_mov = place<QLineEdit>(this, "Dorvos_mov", 7440, 6000, 1305, 315);
    Dorvos_mov->setAlignment(Qt::AlignRight);
    Dorvos_mov->setText(QStringLiteral("0"));
    Id = valueLabel(this, "Id", 8760, 6000, 915);
    Bot_Linha = button(this, "Bot_Linha", kInserir, 120, 6450, 1455, 495);

    QFrame *totais = ui::raisedPanel(this, "", 5640, 6450, 4035, 495);
    caption(totais, QStringLiteral("Totais:"), 120, 120, 1200);
    Tdorvos = valueLabel(totais, "Tdorvos", 1800, 90, 2115);

    setTabOrder(CodigoX, CodigoY);
    setTabOrder(CodigoY, Visualizar);
    setTabOrder(Visualizar, imprimir);
    setTabOrder(imprimir, sair);
    setTabOrder(sair, Excel);
    setTabOrder(Excel, Listagem);
    setTabOrder(Listagem, Codigo);
    setTabOrder(Codigo, Nome);
    setTabOrder(Nome, Dorvos_mov);
    setTabOrder(Dorvos_mov, Bot_Linha);

    keys().bind(Visualizar, [this] { Visualizar_Click(); });
    keys().bind(Excel, [this] { Excel_Click(); });
    keys().bind(imprimir, [this] { imprimir_Click(); });
    keys().bind(sair, [this] { sair_Click(); });
    keys().bind(Bot_Linha, [this] { Bot_Linha_Click(); });
    connect(Listagem, &ui::Grid::Click, this, [this] { Listagem_Click(); });
    connect(Listagem, &ui::Grid::DblClick, this, [this] { Listagem_DblClick(); });

    ui::wireFocus(Codigo);
    ui::wireFocus(Nome);
    ui::wireFocus(Dorvos_mov, {.afterLost = [this] { keys().setDefault(Bot_Linha); }});
    ui::wireFocus(CodigoX);
    ui::wireFocus(CodigoY);
}

int Manutcar::ordem() const { return ui::checkedOrder(Ordenar); }

QString Manutcar::totalDorvos() const { return Tdorvos->text(); }

void Manutcar::Visualizar_Click()
{
    try {
        LimpaListagem();
        auto cards = data::listarCartoes(data::currentLocation(), CodigoX->text(), CodigoY->text(), ordem());
        std::vector<QString> cells;
        cells.reserve(cards.size() * kCols);
        lidos_.reserve(qsizetype(cards.size()));
        for (data::CartaoListado &card : cards) {
            cells.push_back(std::move(card.codigo));
            cells.push_back(std::move(card.nome));
            cells.push_back(card.dorvos ? QString::number(*card.dorvos) : QString());
            cells.push_back(QString::number(card.id));
            lidos_.insert(card.id, card.dorvos);
        }
        // The cards fill rows 1, 2, 3 ... above the filler rows.
        Listagem->addRows(1, std::move(cells));
        Total_mov->setText(rt::Format(double(cards.size()), QStringLiteral("###,###")));
        CalculaExtracto();
    } catch (const rt::RuntimeError &e) {
        ui::msgBox(this, withDetail(QStringLiteral("Erro visualização de Manut/Cartões nº ") +
                                        (e.number() >= 0 ? QStringLiteral(" ") : QString()) + QString::number(e.number()),
                                    e));
    }
}

void Manutcar::LimpaListagem()
{
    // The heading and the last 8 rows stay; their id column keeps its text.
    ui::LimpaListagem(Listagem, 2);
}

void Manutcar::CalculaExtracto()
{
    // Balances are 32-bit; their sum is kept and shown whole, however many cards are listed.
    qint64 total = 0;
    const int rows = Listagem->rows();
    for (int r = 0; r < rows; ++r) {
        if (const auto value = cellNumber(Listagem->text(r, 2)))
            total += *value;
    }
    // The walk over the rows leaves the last one current.
    Listagem->setRow(rows - 1);
    Listagem->setCol(2);
    Linha = rows;
    Tdorvos->setText(rt::Format(double(total), QStringLiteral("#,###,###,###")));
}

void Manutcar::Bot_Linha_Click()
{
    if (Codigo->text().isEmpty()) {
        ui::beep();
        return;
    }
    const bool alterar = Bot_Linha->text() == kAlterar;
    int alvo = 0;
    try {
        // A balance no card can hold is refused before the grid changes: the line, the count and
        // the total stay as they were, and the boxes keep what was typed.
        try {
            rt::CLng(Dorvos_mov->text());
        } catch (const rt::RuntimeError &e) {
            if (e.number() == rt::Overflow)
                throw;
        }
        // A second card with a code already in use is made only when the user says so.
        if (!alterar && data::existeCodigo(data::currentLocation(), Codigo->text())
            && ui::msgBox(this,
                          QStringLiteral("Já existe um cartão com o código %1.").arg(Codigo->text()) + kLf +
                              QStringLiteral("Deseja criar outro cartão com o mesmo código?"),
                          QStringLiteral("Mensagem de Confirmação"), QMessageBox::NoIcon,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        if (alterar) {
            alvo = Listagem->row();
        } else {
            Total_mov->setText(QString::number(shownCount(Total_mov->text()) + 1));
            alvo = Linha;
        }
        if (alterar)
            Listagem->removeItem(alvo);
        const QString line = Codigo->text() + kTab + Nome->text() + kTab + Dorvos_mov->text() + kTab +
                             (alterar ? Id->text() : QString());
        Listagem->addItem(line, alvo);
        CalculaExtracto();
    } catch (const rt::RuntimeError &e) {
        showSaveError(QStringLiteral("Grava(Manut) Cartões"), QStringLiteral("Bot_grava"), e);
        return;
    }
    if (alterar)
        Bot_Linha->setText(kInserir);
    Dorvos_mov->setText(QStringLiteral("0"));
    Codigo->setFocus(Qt::OtherFocusReason);
    Linha = alvo;
    GravaLinha();
}

void Manutcar::GravaLinha()
{
    try {
        Listagem->setRow(Linha);
        Listagem->setCol(3);
        data::LinhaCartao linha;
        const QString idText = Listagem->text().trimmed();
        if (!idText.isEmpty()) {
            bool ok = false;
            linha.id = idText.toLongLong(&ok);
            if (!ok)
                rt::raise(rt::TypeMismatch);
            const auto lido = lidos_.constFind(*linha.id);
            // A record this screen never read: its stored balance cannot be vouched for.
            if (lido == lidos_.constEnd())
                rt::raise(data::RecordLocked);
            linha.dorvosLido = *lido;
        }
        linha.codigo = Listagem->text(Linha, 0);
        linha.nome = Listagem->text(Linha, 1);
        Listagem->setCol(2);
        linha.dorvos = rt::CLng(Listagem->text());
        const qint64 id = data::gravarLinhaCartao(data::currentLocation(), linha);
        lidos_.insert(id, linha.dorvos);
        // A new card's id goes back into its line, so altering the line again updates the same card.
        if (linha.id != id)
            Listagem->setText(Linha, 3, QString::number(id));
    } catch (const rt::RuntimeError &e) {
        if (e.number() == data::ChangedByOtherUser && mostraCartaoActual())
            return;
        showSaveError(QStringLiteral("Grava(Manut) Cartões"), QStringLiteral("Bot_grava"), e);
    }
}

bool Manutcar::mostraCartaoActual()
{
    // Another workstation changed the card since it was listed (a sale credited, most often).
    // Its line shows it as stored now, and the screen stays on altering it: what was typed for code
    // and name is kept, the balance box holds the current balance, so pressing Alterar again
    // never undoes the other change unseen.
    const int row = Linha;
    const QString idText = Listagem->text(row, 3).trimmed();
    std::optional<data::CartaoListado> card;
    try {
        card = data::lerCartao(data::currentLocation(), idText.toLongLong());
    } catch (const rt::RuntimeError &) {
        return false;
    }
    if (!card)
        return false;
    lidos_.insert(card->id, card->dorvos);
    const QString dorvos = card->dorvos ? QString::number(*card->dorvos) : QString();
    Listagem->setText(row, 0, card->codigo);
    Listagem->setText(row, 1, card->nome);
    Listagem->setText(row, 2, dorvos);
    CalculaExtracto();
    Linha = row;
    Listagem->setRow(row);
    Dorvos_mov->setText(dorvos);
    Id->setText(idText);
    Bot_Linha->setText(kAlterar);
    ui::msgBox(this,
               QStringLiteral("O cartão %1 foi alterado noutro posto depois de listado: tem agora %2 dorvos.")
                       .arg(card->codigo, dorvos.isEmpty() ? QStringLiteral("0") : dorvos) +
                   kLf + QStringLiteral("Confira o saldo e prima Alterar para gravar de novo."),
               QStringLiteral("Mensagem do control de utilizadores"), QMessageBox::Information);
    Dorvos_mov->setFocus(Qt::OtherFocusReason);
    return true;
}

void Manutcar::showSaveError(const QString &module, const QString &routine, const rt::RuntimeError &e)
{
    ui::showSaveError(this, module, routine, e);
}

void Manutcar::Listagem_Click()
{
    const int row = ui::chosenLine(Listagem);
    if (row == 0)
        return;
    Codigo->setText(Listagem->text(row, 0));
    Nome->setText(Listagem->text(row, 1));
    Dorvos_mov->setText(Listagem->text(row, 2));
    Id->setText(Listagem->text(row, 3));
    Bot_Linha->setText(kAlterar);
}

void Manutcar::Listagem_DblClick()
{
    // The heading is no card (its click has just beeped).
    const int row = ui::chosenLine(Listagem);
    if (row == 0)
        return;
    if (ui::msgBox(this, QStringLiteral("Deseja eliminar este cartão?"), QStringLiteral("Mensagem de Confirmação"),
                   QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        // A line that has no record yet is only taken off the grid.
        const QString idText = Listagem->text(row, 3).trimmed();
        if (!idText.isEmpty()) {
            bool ok = false;
            const qint64 id = idText.toLongLong(&ok);
            if (!ok)
                rt::raise(rt::TypeMismatch);
            data::eliminarCartao(data::currentLocation(), id);
            lidos_.remove(id);
        }
        Listagem->removeItem(row);
        Total_mov->setText(QString::number(shownCount(Total_mov->text()) - 1));
        Bot_Linha->setText(kInserir);
        CalculaExtracto();
    } catch (const rt::RuntimeError &e) {
        showSaveError(QStringLiteral("Elimina(Manut) Cartões"), QStringLiteral("Listagem_DblClick"), e);
    }
}

void Manutcar::sair_Click() { close(); }

void Manutcar::Excel_Click()
{
    // The balances are numbers, in plain digits as the grid shows them; code, name and id stay text.
    exportacao::ExportaExcel(*Listagem, this, {{2, QStringLiteral("0")}});
}

void Manutcar::imprimir_Click()
{
    // The order word is the option chosen now, whatever order the grid was filled in. The grid's
    // current cell stays where the user left it: Alterar writes to that row.
    const int ordemAgora = ordem();
    ui::imprime(this, QStringLiteral("Listagem de cartões"), [&](printing::Printer &p) {
        ImprimeCartoes(p, *Listagem, ordemAgora, startup::geral().NomeLoja, Tdorvos->text());
    });
}

} // namespace cards
