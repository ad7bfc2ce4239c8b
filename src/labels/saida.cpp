/*
 * Sends labels to the chosen destination: a new PDF file when destino names a folder, otherwise
 * the system's default printer. The Resultado of drawing is wrapped in an Impressao that names
 * where the labels went.
 */
#include "labels/saida.h"

#include "platform/outfiles.h"
#include "platform/printer_device.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace etiquetas {

Destino destinoImpressao() { return printing::target(startup::geral().settings.printDestination); }

Impressao imprimeEtiquetas(const Destino &destino, const QString &docName, const Definicoes &d, const QString &nomeLoja,
                           const QStringList &codigos, const Progresso &progresso)
{
    Impressao out;
    // A non-empty pdfFolder chooses the PDF route over the printer.
    if (!destino.pdfFolder.isEmpty()) {
        const QString file = outfiles::createNewFile(destino.pdfFolder,
                                                     QStringLiteral("%1 %2").arg(docName, outfiles::timestamp()),
                                                     QStringLiteral(".pdf"), destino.noPrinter);
        try {
            out.resultado = escrevePdf(file, d, nomeLoja, codigos, progresso);
        } catch (...) {
            QFile::remove(file);
            throw;
        }
        // When the run is stopped, the file is deleted and ficheiro stays empty.
        if (out.resultado.completo)
            out.ficheiro = file;
        else
            QFile::remove(file);
        return out;
    }

    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        rt::raise(printing::PrinterError, QStringLiteral("Não há impressora predefinida"));
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid())
        rt::raise(printing::PrinterError, QStringLiteral("A impressora %1 não está disponível").arg(info.printerName()));
    printer.setDocName(docName);
    printer.setFullPage(true);
    // The page size must be set before drawing starts.
    preparaPagina(printer, d);
    out.resultado = desenhaEtiquetas(printer, d, nomeLoja, codigos, progresso);
    // A printer can fail while taking the pages, so its state is checked once drawing is done.
    if (printer.printerState() == QPrinter::Error)
        rt::raise(printing::PrinterError, QStringLiteral("A impressora %1 não aceitou as etiquetas").arg(info.printerName()));
    out.impressora = info.printerName();
    return out;
}

} // namespace etiquetas
