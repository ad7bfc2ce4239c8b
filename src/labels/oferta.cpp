/*
 * Offers, after a batch run, to print labels for the cards it created, then prints them and
 * reports the outcome in message boxes. ofereceEtiquetas asks first, reads the codes only on a
 * yes, and hands them to imprimeComProgresso. That function loads the label settings, adds a
 * stoppable progress window for long lists, prints through imprimeEtiquetas, and builds the
 * closing message from the returned Impressao. Neither function lets an rt::RuntimeError escape;
 * each one ends in a message box.
 */
#include "labels/oferta.h"

#include "labels/definicoes.h"
#include "labels/saida.h"
#include "platform/runtime.h"
#include "settings/modulo.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

#include <memory>

namespace etiquetas {

namespace {
// msgBox turns this pair into a single line break when it shows a box.
const QString kLf = QStringLiteral("\n\r");
const QString kTitulo = QStringLiteral("Etiquetas");
// Fewer labels print in a blink: no progress window.
constexpr qint64 kComProgresso = 500;
// Codes named in a message at most; the rest are counted.
constexpr int kListaMaxima = 10;

// Uses the default locale, so large counts get its digit grouping.
QString numero(qint64 n) { return QLocale().toString(n); }
} // namespace

void ofereceEtiquetas(QWidget *parent, qint64 criados, const std::function<QStringList()> &codigos)
{
    // With no cards created, no question is asked.
    if (criados <= 0)
        return;
    const QString pergunta = (criados == 1 ? QStringLiteral("Foi criado 1 cartão.")
                                           : QStringLiteral("Foram criados %1 cartões.").arg(numero(criados)))
                             + kLf + QStringLiteral("Imprimir as etiquetas dos cartões criados?");
    // Yes is the default button, so Enter prints; No or Esc returns without reading any codes.
    if (ui::msgBox(parent, pergunta, kTitulo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Yes) != QMessageBox::Yes)
        return;
    QStringList lista;
    try {
        // The wait cursor is restored on both the normal and the error path, before any box is
        // shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        lista = codigos();
        QApplication::restoreOverrideCursor();
    } catch (const rt::RuntimeError &e) {
        QApplication::restoreOverrideCursor();
        ui::msgBox(parent, QStringLiteral("Não foi possível ler os cartões criados.") + kLf + e.description() + kLf
                               + QStringLiteral("Erro Nº ") + QString::number(e.number()),
                   QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
        return;
    }
    // The returned result is not needed here, because imprimeComProgresso has already told the
    // user.
    imprimeComProgresso(parent, lista);
}

bool imprimeComProgresso(QWidget *parent, const QStringList &codigos)
{
    if (codigos.isEmpty()) {
        ui::msgBox(parent, QStringLiteral("Não há cartões para imprimir etiquetas."), kTitulo, QMessageBox::Information);
        return false;
    }
    Impressao feito;
    try {
        // The settings are loaded inside the try, so a failure to read them ends in the same error
        // box.
        const Definicoes d = carregarDefinicoes(startup::geral().startFolder);
        std::unique_ptr<QProgressDialog> janela;
        Progresso progresso;
        // The window only appears for 500 codes or more; 499 codes print with the wait cursor
        // alone.
        if (codigos.size() >= kComProgresso) {
            janela = std::make_unique<QProgressDialog>(QStringLiteral("A imprimir as etiquetas..."),
                                                       QStringLiteral("&Parar"), 0, int(codigos.size()), parent);
            janela->setWindowTitle(kTitulo);
            janela->setWindowModality(Qt::WindowModal);
            // A duration of 0 shows the window at once instead of after Qt's usual delay.
            janela->setMinimumDuration(0);
            janela->setValue(0);
            // Captures janela by reference, which holds because printing ends inside this scope.
            // It is called after each page with the labels drawn so far, and returning false makes
            // the drawing stop after that page.
            progresso = [&janela](qint64 feitas) {
                janela->setValue(int(feitas));
                return !janela->wasCanceled();
            };
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            feito = imprimeEtiquetas(destinoImpressao(), kTitulo, d, startup::geral().NomeLoja, codigos, progresso);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    } catch (const rt::RuntimeError &e) {
        ui::msgBox(parent, QStringLiteral("Não foi possível imprimir as etiquetas.") + kLf + e.description() + kLf
                               + QStringLiteral("Erro Nº ") + QString::number(e.number()),
                   QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
        return false;
    }

    const Resultado &r = feito.resultado;
    // A stopped run ends with no PDF kept, so nothing is reported as printed.
    if (!r.completo) {
        ui::msgBox(parent, QStringLiteral("A impressão das etiquetas foi interrompida: nada foi impresso."), kTitulo,
                   QMessageBox::Information);
        return false;
    }
    QString texto = r.impressas == 1 ? QStringLiteral("1 etiqueta impressa") : QStringLiteral("%1 etiquetas impressas").arg(numero(r.impressas));
    // ficheiro is set only on the PDF route; otherwise impressora names the printer.
    if (!feito.ficheiro.isEmpty())
        texto += QStringLiteral(" em PDF:") + kLf + QDir::toNativeSeparators(feito.ficheiro);
    else
        texto += QStringLiteral(" na impressora %1.").arg(feito.impressora);
    if (!r.recusados.isEmpty()) {
        texto += kLf + kLf + QStringLiteral("Sem etiqueta (%1):").arg(numero(r.recusados.size()));
        // Lists at most kListaMaxima refusals. With 13 refused codes, 10 are listed and then "e
        // mais 3." follows.
        for (int i = 0; i < std::min<qsizetype>(r.recusados.size(), kListaMaxima); ++i)
            texto += kLf + r.recusados[i];
        if (r.recusados.size() > kListaMaxima)
            texto += kLf + QStringLiteral("e mais %1.").arg(numero(r.recusados.size() - kListaMaxima));
    }
    ui::msgBox(parent, texto, kTitulo, r.recusados.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    // Returns true only when every code got a label.
    return r.recusados.isEmpty();
}

} // namespace etiquetas
