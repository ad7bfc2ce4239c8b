/*
 * Runs the card batch screen: a masked code box unlocks a disabled panel where a range of card
 * codes is typed and created in one run. Each keystroke in the code box is checked against a hash
 * read once from the database, and a match enables the panel and moves the focus to the first
 * code. The create button parses both codes and asks before very large runs. It then creates the
 * cards in chunks while processing events, so a close request can stop the run between chunks. A
 * complete run is followed by an offer of labels for the new cards.
 */
#include "access/cria.h"

#include "data/definicoes.h"
#include "data/lote_cartoes.h"
#include "labels/cartoes_etiquetas.h"
#include "labels/oferta.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "settings/modulo.h"
#include "ui_common/focus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>

namespace acesso {

namespace {
// Separator of the error boxes, placed between the error number, the module, the routine and the
// description.
const QString kLf = QStringLiteral("\n\r");
// Larger runs are confirmed first.
constexpr qint64 kRunWithoutAsking = 1000000;
} // namespace

Cria::Cria(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("Cria"));
    setWindowTitle(QStringLiteral("Criador de Cartões"));
    setFixedSize(ui::twips(4755), ui::twips(3405));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(ui::twipsRect(1500, 480, 1425, 315));
    // The access code is typed hidden; the panel below stays disabled until it matches.
    ui::setMaskCharacter(Text1, QLatin1Char('*'));

    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setGeometry(ui::twipsRect(60, 1230, 4575, 1785));
    SSPanel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Enabled only by Text1_Change after a verified code; nothing in this file disables it again.
    SSPanel1->setEnabled(false);

    auto *label5 = new QLabel(QStringLiteral("Desde:"), SSPanel1);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setGeometry(ui::twipsRect(120, 330, 675, 225));
    CodigoX = new QLineEdit(QStringLiteral("0"), SSPanel1);
    CodigoX->setObjectName(QStringLiteral("CódigoX"));
    CodigoX->setGeometry(ui::twipsRect(690, 270, 1425, 285));
    CodigoX->setMaxLength(6);
    auto *labe = new QLabel(QStringLiteral("até ao:"), SSPanel1);
    labe->setObjectName(QStringLiteral("labe"));
    labe->setGeometry(ui::twipsRect(2250, 330, 555, 225));
    CodigoY = new QLineEdit(QStringLiteral("0"), SSPanel1);
    CodigoY->setObjectName(QStringLiteral("CódigoY"));
    CodigoY->setGeometry(ui::twipsRect(2850, 270, 1395, 315));
    CodigoY->setMaxLength(6);
    Bot_grava = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("&Criar cartões"),
                                SSPanel1);
    Bot_grava->setObjectName(QStringLiteral("Bot_grava"));
    Bot_grava->setGeometry(ui::twipsRect(810, 990, 1995, 405));
    Bot_grava->setToolTip(QStringLiteral("Grava o documento ou alterações efectuadas"));
    Contar = new QLabel(QStringLiteral("0"), SSPanel1);
    Contar->setObjectName(QStringLiteral("Contar"));
    Contar->setGeometry(ui::twipsRect(3030, 1050, 1155, 315));

    setTabOrder(Text1, CodigoX);
    setTabOrder(CodigoX, CodigoY);
    setTabOrder(CodigoY, Bot_grava);

    ui::wireFocus(CodigoX);
    ui::wireFocus(CodigoY);
    // The handler checks the button's enabled state itself, and only beeps while a run has it
    // disabled.
    keys().bind(Bot_grava, [this] { Bot_grava_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    Text1->setFocus();
}

void Cria::Text1_Change()
{
    const QString typed = Text1->text();
    // Once open, the panel stays open whatever is typed; the code typed again still moves on.
    if (unlockedWith_.isNull() || typed != unlockedWith_) {
        // No code is shorter than the minimum, so shorter texts are not worth a hash.
        if (typed.size() < data::kMinSegredo)
            return;
        // Fetched once: after a success the hash serves every later keystroke; after a failure it
        // stays empty, so the next text long enough tries the database again.
        if (!accessHash_) {
            try {
                accessHash_ = data::hashDoSegredo(data::currentLocation(), data::Segredo::CodigoCriacao,
                                                  startup::geral().settings)
                                  .hash;
            } catch (const rt::RuntimeError &e) {
                QString text = QStringLiteral("Erro Nº ") + QString::number(e.number()) + kLf
                               + QStringLiteral("Modulo: Criação de cartões") + kLf + QStringLiteral("Rotina: Text1_Change");
                if (!e.description().isEmpty())
                    text += kLf + e.description();
                ui::msgBox(this, text, QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
                return;
            }
        }
        // A wrong code leaves the panel as it was: closed before the first match, open after it.
        if (!startup::verifySecret(typed, *accessHash_))
            return;
        // Remembering the text lets a retyped code skip the hash, which costs milliseconds per
        // keystroke.
        unlockedWith_ = typed;
    }
    SSPanel1->setEnabled(true);
    // Reached also when the same code is typed again, so the focus still moves to the first code
    // box.
    CodigoX->setFocus(Qt::OtherFocusReason);
}

void Cria::Bot_grava_Click()
{
    // A run disables the button, so a trigger during it only beeps.
    if (!Bot_grava->isEnabled()) {
        ui::beep();
        return;
    }
    const auto showError = [this](const rt::RuntimeError &e) {
        QString text = QStringLiteral("Erro Nº ") + QString::number(e.number()) + kLf
                       + QStringLiteral("Modulo: Criação de cartões") + kLf + QStringLiteral("Rotina: Bot_grava");
        if (!e.description().isEmpty())
            text += kLf + e.description();
        ui::msgBox(this, text, QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
    };
    qint32 primeiro = 0, ultimo = 0;
    try {
        // Both codes are parsed before anything is written; a text rt::Val or rt::CLng rejects
        // shows its error and stops here.
        ultimo = rt::CLng(rt::Val(CodigoY->text()));
        primeiro = rt::CLng(rt::Val(CodigoX->text()));
    } catch (const rt::RuntimeError &e) {
        showError(e);
        return;
    }
    // The six-character boxes meant a run of at most a million codes; "2e9" reads as two billion.
    const qint64 codigos = qint64(ultimo) - primeiro + 1;
    // The difference is taken in 64 bits so extreme ranges cannot overflow. From 0 to 2000000
    // gives 2,000,001 codes, over the limit, so the box asks with No as the default; 1 to 1000000
    // gives exactly 1,000,000 and runs without asking.
    if (codigos > kRunWithoutAsking
        && ui::msgBox(this,
                      QStringLiteral("Vai criar cartões para %1 códigos, de %2 a %3.")
                              .arg(QLocale().toString(codigos), QString::number(primeiro), QString::number(ultimo)) +
                          kLf + QStringLiteral("Deseja continuar?"),
                      QStringLiteral("Mensagem de Confirmação"), QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) != QMessageBox::Yes)
        return;

    // Disabling the button takes the focus from it, so whether it had the focus is noted now and
    // restored at the end.
    const bool hadFocus = Bot_grava->hasFocus();
    Bot_grava->setEnabled(false);
    // While set, closeEvent ignores a close and only records it.
    running_ = true;
    bool completo = false;
    data::Lote lote;
    data::Location where;
    // The highest card ID before the run; with primeiro and ultimo it later picks out the codes
    // this run created.
    qint64 antes = 0;
    try {
        where = data::currentLocation();
        // The cards this run adds are those after the last ID now, for their labels.
        antes = etiquetas::ultimoId(where);
        // Progress shows once per chunk, never per card.
        const auto progress = [this](qint32 reached) {
            Contar->setText(QString::number(reached));
            // Lets the screen repaint and a close request arrive; returning false asks
            // criarCartoes to stop.
            QApplication::processEvents();
            return !closeAsked_;
        };
        lote = data::criarCartoes(where, primeiro, ultimo, progress);
        // A failed or stopped run leaves completo false, so there is no " Ok" and no label offer.
        completo = lote.completo;
    } catch (const rt::RuntimeError &e) {
        showError(e);
    }
    if (completo)
        Contar->setText(Contar->text() + QStringLiteral(" Ok"));
    running_ = false;
    Bot_grava->setEnabled(true);
    if (closeAsked_) {
        // running_ is already cleared, so closeEvent lets this close through; no labels are
        // offered in this case.
        close();
        return;
    }
    // The codes are passed as a function that computes them, when called, from the IDs after antes
    // and the typed range.
    if (completo)
        etiquetas::ofereceEtiquetas(this, lote.criados,
                                    [&] { return etiquetas::codigosCriados(where, antes, primeiro, ultimo); });
    if (hadFocus)
        Bot_grava->setFocus(Qt::OtherFocusReason);
}

void Cria::closeEvent(QCloseEvent *event)
{
    // The run processes events between chunks: a close then stops it after the current chunk,
    // and the screen closes once the run has returned.
    if (running_) {
        // Bot_grava_Click reads this after the run returns and closes the screen then.
        closeAsked_ = true;
        event->ignore();
        return;
    }
    ui::Form::closeEvent(event);
}

} // namespace acesso
