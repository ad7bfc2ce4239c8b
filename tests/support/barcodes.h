#pragma once
// Reads printed labels back as a shop would: a PDF page rasterised (pdftoppm) and its barcodes
// decoded by a real decoder (zbarimg), and the page's text (pdftotext).
#include <QRectF>
#include <QString>
#include <QStringList>

namespace testsupport {

// "TYPE:data" for every barcode zbarimg finds on page (from 1) of pdf, within area (mm from
// the page's corner; empty = the whole page), rasterised at dpi. Empty when none is found.
QStringList decodeBarcodes(const QString &pdf, int page, const QRectF &areaMm = {}, int dpi = 300);

// The text of page (0 = all pages), as pdftotext lays it out.
QString pdfText(const QString &pdf, int page = 0);

// The "Pages:" and "Page size:" lines of pdfinfo, e.g. {"2", "595.276 x 841.89 pts (A4)"}.
QStringList pdfPagesAndSize(const QString &pdf);

} // namespace testsupport
