/*
 * The counter window has two panels. On Painel1 a sale's dorvos are credited to a card. Painel2
 * waits just below the visible client area; Prémios moves it up over Painel1 to redeem a prize,
 * and Sair2 moves it back. Each credit or redemption goes through the data layer, then puts a
 * message on the clipboard and writes the hand-off file through seqfile: always after a credit,
 * and after a redemption only when Imprime is ticked. Other modules register the maintenance
 * screens and the password screen into function-local statics, and the menus open them.
 */
#include "counter/dorvos_form.h"

#include "data/cartoes.h"
#include "data/premios.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "platform/seqfile.h"
#include "settings/modulo.h"
#include "ui_common/errordetail.h"
#include "ui_common/focus.h"
#include "ui_common/layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace counter {

namespace {
const QString kPrompt = QStringLiteral("Por favor, o seu cartão de dorvos!");
const QString kNotFound = QStringLiteral("Atênção. Problemas de procura do cartão. Os dorvos não foram gravados");
const QString kBalanceMask = QStringLiteral("###,###,###,###");
const QString kCostMask = QStringLiteral("###,###,###");
const QString kRedeemError = QStringLiteral("Erro na gravação(desconto) do Cartão. Código: ");
const QString kLf = QStringLiteral("\n\r");

// What a cashier needs after the hand-off file could not be written: which file, and where it is set.
QString handoffNotWritten(const QString &path)
{
    return QStringLiteral("O ficheiro de troca %1 não foi gravado.").arg(QDir::toNativeSeparators(path)) + kLf +
           QStringLiteral("Verifique se a pasta existe, ou indique outro ficheiro em dorvos.ini, na chave [troca] ficheiro.");
}

// A function-local static is built on first use, so a module can register into it from any
// translation unit at any point in start-up.
QMap<int, ScreenFactory> &screens()
{
    static QMap<int, ScreenFactory> s;
    return s;
}

PasswordOpener &passwordOpener()
{
    static PasswordOpener opener;
    return opener;
}

using ui::button;
using ui::caption;
using ui::place;
using ui::valueLabel;
using ui::withDetail;

// The counter's captions are lower than the maintenance screens'.
constexpr int kCaption = 225;
} // namespace

// A second registration under the same index replaces the first, as QMap::insert does.
void registerMaintenanceScreen(int index, ScreenFactory factory) { screens().insert(index, std::move(factory)); }
// Only one opener is held, and a later registration replaces it.
void registerPasswordScreen(PasswordOpener opener) { passwordOpener() = std::move(opener); }

DorvosForm::DorvosForm(const QString &commandLine, QWidget *parent) : QMainWindow(parent), keys_(this)
{
    setObjectName(QStringLiteral("Dorvos"));
    // Closing deletes the window, so Bot_sair_Click's close() ends this form for good.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvex - Gestão de Dorvos V.5.3"));
    buildScreen();
    // Must follow buildScreen, because load sets captions and focus on widgets that buildScreen
    // creates.
    load(commandLine);
}

void DorvosForm::buildScreen()
{
    auto *bar = menuBar();
    manu0 = bar->addAction(QStringLiteral("&Login..."));
    manu0->setObjectName(QStringLiteral("manu0"));
    connect(manu0, &QAction::triggered, this, [this] { manu0_Click(); });
    QMenu *manu = bar->addMenu(QStringLiteral("&Manutenção e listagens"));
    manu->setObjectName(QStringLiteral("manu"));
    const QStringList items{QStringLiteral("&Criação de Prémios"), QStringLiteral("Correcção de &Movimento"), QString(),
                            QStringLiteral("Criação de C&artões")};
    for (int i = 0; i < items.size(); ++i) {
        // The empty entry becomes a separator, yet it still gets a name and a handler. The indices
        // passed to Manut1_Click therefore match the list positions, so "Criação de C&artões" is
        // element 3.
        QAction *a = items[i].isEmpty() ? manu->addSeparator() : manu->addAction(items[i]);
        a->setObjectName(QStringLiteral("Manut1(%1)").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { Manut1_Click(i); });
    }

    // The client area ends where the redemption panel waits, so it stays out of sight until needed.
    auto *central = new QWidget(this);
    // A fixed size keeps the window from being enlarged enough to uncover Painel2 at its resting
    // place.
    central->setFixedSize(ui::twips(60 + 7335 + 60), ui::twips(2370));
    setCentralWidget(central);

    Painel1 = ui::raisedPanel(central, "Painel1", 60, 60, 7335, 2235);
    Painel1->setAutoFillBackground(true);
    caption(Painel1, QStringLiteral("Código do Cartão"), 120, 120, 2400, kCaption);
    CodCartao = place<QLineEdit>(Painel1, "CódCartão", 120, 360, 2400, 315);
    CodCartao->setMaxLength(13);
    Nome = place<QLineEdit>(Painel1, "Nome", 120, 780, 4200, 315);
    Nome->setMaxLength(25);
    caption(Painel1, QStringLiteral("Dorvos a Somar"), 2700, 120, 1620, kCaption);
    Dorvos = valueLabel(Painel1, "Dorvos", 2700, 360, 1620, QStringLiteral("0"));
    caption(Painel1, QStringLiteral("Total de Dorvos"), 120, 1260, 2400, kCaption);
    Totaldorvos = valueLabel(Painel1, "Totaldorvos", 120, 1500, 2400, QStringLiteral("0"));
    Bot_grava = button(Painel1, "Bot_grava", QStringLiteral("       &Gravar"), 5700, 120);
    Bot_Premios = button(Painel1, "Bot_Prémios", QStringLiteral("&Prémios"), 5700, 780);
    Bot_sair = button(Painel1, "Bot_sair", QStringLiteral("      &Sair"), 5700, 1440);

    Painel2 = ui::raisedPanel(central, "Painel2", 60, 2370, 7335, 2235);
    Painel2->setAutoFillBackground(true);
    // Raised so that, once moved to the top, it covers Painel1 rather than lying under it.
    Painel2->raise();
    caption(Painel2, QStringLiteral("Código do Cartão"), 120, 120, 2400, kCaption);
    CodCartao2 = place<QLineEdit>(Painel2, "CódCartão2", 120, 360, 2400, 315);
    CodCartao2->setMaxLength(13);
    caption(Painel2, QStringLiteral("Prémio"), 2700, 120, 2800, kCaption);
    CPremios = place<QComboBox>(Painel2, "CPrémios", 2700, 360, 2850, 315);
    CPremios2 = place<QComboBox>(Painel2, "CPrémios2", 2700, 780, 2850, 315);
    CPremios2->hide();
    Label1_4 = caption(Painel2, QStringLiteral("Dorvos a Descontar"), 120, 780, 2400, kCaption);
    Label1_4->setObjectName(QStringLiteral("Label1(4)"));
    Desconto = valueLabel(Painel2, "Desconto", 120, 1020, 2400, QStringLiteral("0"));
    Label1_5 = caption(Painel2, QStringLiteral("Total de Dorvos"), 2700, 1260, 2850, kCaption);
    Label1_5->setObjectName(QStringLiteral("Label1(5)"));
    Totaldorvos2 = valueLabel(Painel2, "Totaldorvos2", 2700, 1500, 2850, QStringLiteral("0"));
    Imprime = place<QCheckBox>(Painel2, "Imprime", 120, 1500, 2400, 315);
    Imprime->setText(QStringLiteral("Imprimir Talão"));
    Descontar = button(Painel2, "Descontar", QStringLiteral("&Descontar"), 5700, 120);
    Sair2 = button(Painel2, "Sair2", QStringLiteral("&Sair"), 5700, 1440);

    setTabOrder(CodCartao, Nome);
    setTabOrder(Nome, Bot_grava);

    keys_.bind(Bot_grava, [this] { Bot_grava_Click(); });
    keys_.bind(Bot_Premios, [this] { Bot_Premios_Click(); });
    keys_.bind(Bot_sair, [this] { Bot_sair_Click(); });
    keys_.bind(Descontar, [this] { Descontar_Click(); });
    keys_.bind(Sair2, [this] { Sair2_Click(); });
    // currentIndexChanged also fires when the code changes the index, which is why
    // Bot_Premios_Click blocks it while refilling.
    connect(CPremios, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { CPremios_Click(); });

    ui::wireFocus(CodCartao, {.afterGot = [this] { codCartaoGotFocus(); }});
    ui::wireFocus(CodCartao2);
    // The name box is always left towards the code box, so that Enter there credits the sale.
    ui::wireFocus(Nome, {.beforeLost = [this] { CodCartao->setFocus(Qt::TabFocusReason); }});

    // Enter and Escape in the code box, when the screen has no default or cancel button.
    class CodeKeys : public QObject {
    public:
        explicit CodeKeys(DorvosForm *form) : QObject(form), form_(form) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Only key presses are looked at; every other event goes on to the line edit
            // unchanged.
            if (event->type() != QEvent::KeyPress)
                return false;
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // Bot_grava_Click itself beeps when the button is disabled, so Enter after a
                // credit never credits twice.
                form_->Bot_grava_Click();
                return true;
            }
            if (k == Qt::Key_Escape) {
                form_->Bot_sair_Click();
                return true;
            }
            return false;
        }

    private:
        DorvosForm *form_;
    };
    // Parented to the form, so the filter is deleted along with it.
    CodCartao->installEventFilter(new CodeKeys(this));
}

void DorvosForm::load(const QString &commandLine)
{
    adjustSize();
    ui::centreOnScreen(this);
    // An empty command line sets the sale to 0. Any other text is shown as given; if it is not
    // numeric, entering the code box asks for the password.
    Dorvos->setText(commandLine.isEmpty() ? QStringLiteral("0") : commandLine);
    putOnClipboard(kPrompt);
    CodCartao->setFocus(Qt::OtherFocusReason);
}

void DorvosForm::setDorvosCaption(const QString &text) { Dorvos->setText(text); }

void DorvosForm::putOnClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void DorvosForm::codCartaoGotFocus()
{
    // A numeric sale needs no password. askingPassword_ stops a second request while the password
    // screen is open.
    if (askingPassword_ || rt::IsNumeric(Dorvos->text()))
        return;
    // Not from inside the focus event: the password screen is modal and takes the focus itself.
    QTimer::singleShot(0, this, [this] { askPasswordIfNeeded(); });
}

void DorvosForm::askPasswordIfNeeded()
{
    // Checked again because the focus or the caption may have changed before the timer ran.
    if (askingPassword_ || rt::IsNumeric(Dorvos->text()) || !CodCartao->hasFocus())
        return;
    askingPassword_ = true;
    // With no opener registered nothing is asked, and the zero check below runs on the caption as
    // it stands.
    if (passwordOpener())
        passwordOpener()(this, true);
    askingPassword_ = false;
    // If the caption still reads as zero after the password screen, the window closes instead of
    // taking a card.
    if (rt::Val(Dorvos->text()) == 0) {
        Bot_sair_Click();
        return;
    }
    CodCartao->setFocus(Qt::OtherFocusReason);
}

void DorvosForm::Bot_grava_Click()
{
    // Reached through Enter in the code box even after a credit has disabled the button.
    if (!Bot_grava->isEnabled()) {
        ui::beep();
        CodCartao->setFocus(Qt::OtherFocusReason);
        return;
    }
    data::Credito credito;
    try {
        // Working out where the database is can fail too (a path too short to end in "mdb").
        const data::Location where = data::currentLocation();
        // Converted inside the outer try, so an rt::RuntimeError from the conversion is reported
        // by the same handler as a database error.
        const qint32 dorvos = rt::CLng(Dorvos->text());
        // Only a lock conflict loops. The locks are released, the cashier is told to wait, and the
        // same credit is tried again after OK. Any other error leaves through the outer handler,
        // and the button stays enabled for another attempt.
        for (;;) {
            try {
                credito = data::creditarCartao(where, CodCartao->text(), dorvos, Nome->text());
                break;
            } catch (const rt::RuntimeError &e) {
                if (!data::isLockConflict(e.number(), true))
                    throw;
                data::LibertaBloqueios();
                ui::msgBox(this, QStringLiteral("Servidor ocupado.") + kLf + QStringLiteral("Aguarde uns segundos, e prima OK"),
                           QStringLiteral("Mensagem do control de utilizadores"), QMessageBox::Information);
            }
        }
    } catch (const rt::RuntimeError &e) {
        // An unreachable server gets a short message; every other error shows its number and
        // detail.
        if (data::isUnreachable(e.number()))
            ui::msgBox(this, QStringLiteral("Caminho do servidor não está acessivel"));
        else
            ui::msgBox(this, withDetail(QStringLiteral("Erro na gravação do Cartão. Código: ") + QString::number(e.number()), e));
        return;
    }

    // A card that is not found is not an error: nothing is credited, but the button is still
    // disabled and the hand-off file is still written.
    QString message = kNotFound;
    if (credito.encontrado) {
        Nome->setText(credito.nome);
        Totaldorvos->setText(rt::Format(credito.dorvos, kBalanceMask));
        message = QStringLiteral("Olá ") + Nome->text() + QStringLiteral(" tem ") + Totaldorvos->text() +
                  QStringLiteral(" dorvos no seu cartão.");
    }
    // The sale is credited once the row is written: never offer to credit it again.
    Bot_grava->setEnabled(false);
    // From here on, Enter opens the prizes rather than crediting.
    keys_.setDefault(Bot_Premios);
    putOnClipboard(message);
    try {
        // The message for a failed hand-off says whether the dorvos were credited, so the cashier
        // does not redo a credit already written.
        writeHandoff();
    } catch (const rt::RuntimeError &e) {
        ui::msgBox(this, QStringLiteral("Erro na gravação do Cartão. Código: ") + QString::number(e.number()) + kLf +
                             (credito.encontrado ? QStringLiteral("Os dorvos foram creditados no cartão.")
                                                 : QStringLiteral("O cartão não existe: nada foi creditado.")) +
                             kLf + handoffNotWritten(startup::geral().settings.handoffFile));
    }
    CodCartao->setFocus(Qt::OtherFocusReason);
}

void DorvosForm::writeHandoff()
{
    // Two records: the code, balance, discount and remaining balance, then the prize text and the
    // name. After a credit alone, the redemption fields hold whatever they last showed, such as
    // Desconto "0" and Totaldorvos2 "0" on a fresh screen.
    seqfile::writeRecords(startup::geral().settings.handoffFile,
                          {{CodCartao->text(), Totaldorvos->text(), Desconto->text(), Totaldorvos2->text()},
                           {CPremios->currentText(), Nome->text()}});
}

void DorvosForm::Bot_Premios_Click()
{
    Painel1->setEnabled(false);
    // Painel2 moves over Painel1, and Painel1 is disabled so its buttons cannot act from under it.
    Painel2->move(ui::twips(60), ui::twips(60));
    CodCartao2->setText(CodCartao->text());
    CodCartao2->setFocus(Qt::OtherFocusReason);
    Descontar->setEnabled(true);
    keys_.setDefault(Descontar);
    keys_.setCancel(Sair2);
    // Copies the balance as formatted text, exactly as the crediting panel shows it.
    Totaldorvos2->setText(Totaldorvos->text());

    QList<data::Premio> premios;
    try {
        premios = data::listarPremios(data::currentLocation());
    } catch (const rt::RuntimeError &e) {
        ui::msgBox(this,
                   withDetail(QStringLiteral("Erro Nº ") + QString::number(e.number()) + kLf +
                                  QStringLiteral("Modulo: Lista Prémios") + kLf + QStringLiteral("Rotina: Bot_Prémios"),
                              e),
                   QStringLiteral("Mensagem de Erro"), QMessageBox::Warning);
        // On a read failure or an empty prize list, Sair2_Click moves the panel back and restores
        // the keys just set.
        Sair2_Click();
        return;
    }
    if (premios.isEmpty()) {
        ui::msgBox(this, QStringLiteral("Não existem prémios no ficheiro"));
        Sair2_Click();
        return;
    }

    // Overwritten right after by CPremios_Click, which reads the same first prize from the item
    // data.
    Desconto->setText(QString::number(premios.first().dorvos));
    {
        // Emptied first, so that entering again lists each prize once; the choice is made below.
        const QSignalBlocker block(CPremios);
        CPremios->clear();
        CPremios2->clear();
        for (const data::Premio &p : premios) {
            // CPremios shows the cost with the description and keeps the cost as item data;
            // CPremios2 keeps only the description in the same order, so one index names one prize
            // in both.
            CPremios->addItem(rt::Format(p.dorvos, kCostMask) + QStringLiteral(" - ") + p.descricao, p.dorvos);
            CPremios2->addItem(p.descricao);
        }
        CPremios->setCurrentIndex(0);
    }
    // Called once by hand, since the blocker kept the index changes above from reaching it.
    CPremios_Click();
    CPremios2->setCurrentIndex(0);
}

void DorvosForm::CPremios_Click()
{
    const int index = CPremios->currentIndex();
    // Costs are whole 32-bit numbers all the way to the debit.
    const QString tag = index != -1 ? QString::number(CPremios->itemData(index).toInt()) : QStringLiteral("0");
    CPremios->setProperty("Tag", tag);
    CPremios2->setCurrentIndex(index);
    // The cost makes a round trip through the tag, so Desconto ends up holding the plain number of
    // the chosen prize.
    Desconto->setText(QString::number(rt::CLng(tag)));
}

void DorvosForm::Descontar_Click()
{
    if (!Descontar->isEnabled()) {
        ui::beep();
        CodCartao2->setFocus(Qt::OtherFocusReason);
        return;
    }
    data::Desconto desconto;
    try {
        // The cost comes from the Desconto caption, which the last CPremios_Click set.
        const qint32 custo = rt::CLng(Desconto->text());
        // The prize is named by CPremios2's text, which is the description without the formatted
        // cost.
        desconto = data::descontarPremio(data::currentLocation(), CodCartao2->text(), custo, CPremios2->currentText());
    } catch (const rt::RuntimeError &e) {
        // One transaction: nothing was written, and the redemption can be tried again.
        ui::msgBox(this, withDetail(kRedeemError + QString::number(e.number()), e));
        return;
    }
    // An unknown card returns with Descontar still enabled, so the cashier can type another code.
    if (desconto.resultado == data::Desconto::Resultado::CartaoInexistente) {
        ui::msgBox(this, QStringLiteral("Problemas de procura do cartão. Os dorvos não foram descontados"),
                   QStringLiteral("Cartão inválido"), QMessageBox::Warning);
        return;
    }

    QString message;
    if (desconto.resultado == data::Desconto::Resultado::Descontado) {
        Label1_5->setText(QStringLiteral("Total de Dorvos Restantes"));
        Totaldorvos2->setText(rt::Format(desconto.dorvos, kBalanceMask));
        message = Desconto->text() + QStringLiteral(" dorvos descontados no cartão ") + CodCartao2->text() + kLf + kLf +
                  QStringLiteral("Total de Dorvos: ") + Totaldorvos2->text();
    } else {
        message = QStringLiteral("Não tem dorvos suficientes no cartão para este prémio.") + kLf +
                  QStringLiteral("Operação anulada. Tente com outro prémio.");
    }
    // Both a redemption and a refused one disable Descontar; only Bot_Premios_Click enables it
    // again.
    Descontar->setEnabled(false);
    putOnClipboard(message);
    ui::msgBox(this, message);
    if (Imprime->isChecked()) {
        try {
            writeHandoff();
        } catch (const rt::RuntimeError &e) {
            ui::msgBox(this, kRedeemError + QString::number(e.number()) + kLf +
                                 handoffNotWritten(startup::geral().settings.handoffFile));
        }
    }
}

void DorvosForm::Sair2_Click()
{
    // Undoes the caption that a successful redemption set.
    Label1_5->setText(QStringLiteral("Total de Dorvos"));
    Painel2->move(ui::twips(60), ui::twips(2370));
    Painel1->setEnabled(true);
    CodCartao->setFocus(Qt::OtherFocusReason);
    keys_.setCancel(Bot_sair);
    // Enter on the crediting panel must never redeem on the hidden one.
    keys_.setDefault(Bot_grava->isEnabled() ? nullptr : Bot_Premios);
}

void DorvosForm::Bot_sair_Click() { close(); }

void DorvosForm::manu0_Click()
{
    if (passwordOpener())
        passwordOpener()(this, false);
}

void DorvosForm::Manut1_Click(int index)
{
    // Only the operator "Super" opens maintenance screens; anyone else gets no reaction.
    if (startup::geral().Operador != QLatin1String("Super"))
        return;
    const auto it = screens().constFind(index);
    // An index with no factory, or with an empty one, does nothing.
    if (it == screens().constEnd() || !*it)
        return;
    QDialog *screen = (*it)(this);
    if (!screen)
        return;
    // The screen is deleted once it is closed, after exec returns.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->exec();
}

} // namespace counter
