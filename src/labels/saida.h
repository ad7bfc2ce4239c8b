#pragma once
// Where printed labels go, chosen as for the printed listings: the folder of [impressao] destino
// as a new PDF file, else the system's default printer, else a new PDF file in the exports folder.
#include "labels/folha.h"
#include "platform/printer_device.h"

#include <QString>

namespace etiquetas {

using Destino = printing::Target;

Destino destinoImpressao();

struct Impressao {
    Resultado resultado;
    QString ficheiro;   // the PDF written, if any
    QString impressora; // the printer printed on, if any
};

// Prints the labels for codigos at destino, the PDF named after docName and the time. Raises
// rt::RuntimeError when the printer or the folder cannot be used; a stopped run prints nothing.
Impressao imprimeEtiquetas(const Destino &destino, const QString &docName, const Definicoes &d, const QString &nomeLoja,
                           const QStringList &codigos, const Progresso &progresso = {});

} // namespace etiquetas
