#pragma once
// Sheets of card labels: each label shows the shop name, the code as a barcode and the code in
// digits under it, laid out as the label settings say, one sheet per page.
#include "labels/definicoes.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

namespace etiquetas {

struct Resultado {
    qint64 impressas = 0;  // labels drawn
    int paginas = 0;
    QStringList recusados; // "código: why" for each code that got no label
    bool completo = true;  // false when progress asked to stop
};

// Called after each page with the labels drawn so far; false stops after that page.
using Progresso = std::function<bool(qint64)>;

// Sets the page size of the settings (full page, no margins) on device.
void preparaPagina(QPagedPaintDevice &device, const Definicoes &d);

// Draws a label for each code on device, already prepared, starting a new page every
// d.porPagina() labels. Codes that cannot be a barcode, or whose barcode is too wide for the
// label, are left out and listed. Raises rt::RuntimeError when the device cannot be painted on.
Resultado desenhaEtiquetas(QPagedPaintDevice &device, const Definicoes &d, const QString &nomeLoja,
                           const QStringList &codigos, const Progresso &progresso = {});

// Writes the labels as one PDF file at path. The file is replaced only once complete; a
// failure raises rt::RuntimeError 75 naming it and leaves any earlier file as it was.
Resultado escrevePdf(const QString &path, const Definicoes &d, const QString &nomeLoja, const QStringList &codigos,
                     const Progresso &progresso = {});

// The narrowest bar the labels print: below it common scanners misread.
constexpr double kModuloMinimoMm = 0.17;
// The widest: short codes would otherwise spread over the whole label.
constexpr double kModuloMaximoMm = 0.6;

} // namespace etiquetas
