/*
 * Runs a print job on a PagePrinter built for the chosen target, under a wait cursor. The first
 * error from building the printer or running the job is kept along with the files the printer
 * wrote, and only after the cursor is restored do the failure message and, when there is no
 * printer, the list of PDF paths appear. The result is true when no error was kept.
 */
#include "ui_common/printjob.h"

#include "platform/msgbox.h"
#include "platform/printer_device.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QApplication>
#include <QDir>

#include <optional>

namespace ui {

namespace {
const QString kBreak = QStringLiteral("\n\r");

void showFailure(QWidget *parent, int number, const QString &description)
{
    msgBox(parent, QStringLiteral("Não foi possível imprimir a listagem.") + kBreak + description + kBreak +
                       QStringLiteral("Erro Nº ") + QString::number(number),
           QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
}
} // namespace

// The default target comes from the printing destination in the startup settings.
PrintTarget printTarget() { return printing::target(startup::geral().settings.printDestination); }

bool imprime(QWidget *parent, const QString &docName, const PrintJob &job)
{
    return imprime(parent, docName, printTarget(), job);
}

bool imprime(QWidget *parent, const QString &docName, const PrintTarget &target, const PrintJob &job)
{
    QStringList files;
    std::optional<rt::RuntimeError> failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The outer try catches errors from constructing the PagePrinter. The inner one catches the
    // job's errors, so files() is still read after a failed job.
    try {
        printing::PagePrinter printer(docName, target.pdfFolder, target.noPrinter);
        try {
            job(printer);
        } catch (const rt::RuntimeError &e) {
            failure = e;
        } catch (const std::exception &e) {
            // Any other standard exception is turned into a PrinterError carrying its what() text.
            failure = rt::RuntimeError(printing::PrinterError, QString::fromLocal8Bit(e.what()));
        }
        files = printer.files();
    } catch (const rt::RuntimeError &e) {
        failure = e;
    }
    // The cursor is restored before any box is shown, so no message appears under the wait cursor.
    QApplication::restoreOverrideCursor();

    if (failure)
        showFailure(parent, failure->number(), failure->description());
    // This can follow a failure message: pages written before the error are still listed.
    if (target.noPrinter && !files.isEmpty()) {
        QStringList shown;
        for (const QString &f : files)
            shown << QDir::toNativeSeparators(f);
        msgBox(parent, QStringLiteral("Não há impressora predefinida: a listagem foi gravada em PDF:") + kBreak +
                           shown.join(kBreak),
               {}, QMessageBox::Information);
    }
    return !failure;
}

} // namespace ui
