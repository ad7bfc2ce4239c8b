/*
 * PagePrinter chooses its device once, at construction: the default printer, or A4 PDF output. No
 * document starts until the first draw, when ensureDocument opens the painter and, for PDF,
 * creates a fresh numbered file. endDocument closes the painter and records the file, and the
 * destructor abandons any document still open. Positions arrive in twips and px converts them with
 * dpi_.
 */
#include "platform/printer_device.h"

#include "platform/outfiles.h"
#include "platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

namespace printing {

// A non-blank configured folder wins even when a printer exists, and a folder of only blanks trims
// to empty and falls through. A default printer gives an empty Target.
Target target(const QString &configuredFolder)
{
    const QString folder = configuredFolder.trimmed();
    if (!folder.isEmpty())
        return {folder, false};
    if (!QPrinterInfo::defaultPrinter().isNull())
        return {};
    return {outfiles::exportsFolder(), true};
}

namespace {
// The unprintable border of a common office printer; a PDF keeps it so that the page looks the
// same as on paper, and the right-hand columns (up to 11360 twips) stay on an A4 sheet.
constexpr double kPdfMarginMm = 4.2;
} // namespace

// The stem is fixed here, timestamp included, so every PDF of this printer shares it and only the
// three-digit number after it changes.
PagePrinter::PagePrinter(const QString &docName, const QString &pdfFolder, bool createFolder)
    : docName_(docName), pdfFolder_(pdfFolder), createFolder_(createFolder),
      stem_(docName + QLatin1Char(' ') + outfiles::timestamp())
{
    if (pdfFolder_.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            rt::raise(PrinterError, QStringLiteral("Não há impressora predefinida"));
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer_->isValid())
            rt::raise(PrinterError, QStringLiteral("A impressora %1 não está disponível").arg(info.printerName()));
    } else {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                            QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                                            QPageLayout::Millimeter));
    }
    printer_->setDocName(docName_);
    printer_->setFullPage(false);
    // fontChanged runs only once printer_ exists, because the metrics are measured on it; until
    // then metrics_ is empty and textWidth or textHeight could not be called.
    dpi_ = printer_->resolution();
    fontChanged();
}

// A printer job is aborted before the painter ends so that nothing prints. A PDF is closed first
// and its file then removed.
PagePrinter::~PagePrinter()
{
    if (!painter_.isActive())
        return;
    if (openFile_.isEmpty())
        printer_->abort();
    painter_.end();
    if (!openFile_.isEmpty())
        QFile::remove(openFile_);
}

QString PagePrinter::printerName() const
{
    return pdfFolder_.isEmpty() ? printer_->printerName() : QString();
}

double PagePrinter::scaleWidth() const
{
    // Device pixels to twips: at 1200 dpi, a printable width of 9600 pixels gives 11520 twips.
    return printer_->pageRect(QPrinter::DevicePixel).width() * 1440.0 / dpi_;
}

double PagePrinter::textWidth(const QString &text) const
{
    return metrics_->horizontalAdvance(text) * 1440.0 / dpi_;
}

double PagePrinter::textHeight() const
{
    return metrics_->lineSpacing() * 1440.0 / dpi_;
}

void PagePrinter::fontChanged()
{
    font_ = QFont(fontName(), -1, fontBold() ? QFont::Bold : QFont::Normal);
    font_.setPointSizeF(fontSize());
    // Measured on the printer itself, so that widths are those of the printed page.
    metrics_.emplace(font_, printer_.get());
    if (painter_.isActive())
        painter_.setFont(font_);
}

// documents_ counts only PDF documents; the seventh becomes stem + " 007". On a failed begin, the
// name is cleared and the empty file removed before raising. Without a file, PrinterError is
// raised instead.
void PagePrinter::ensureDocument()
{
    if (painter_.isActive())
        return;
    if (!pdfFolder_.isEmpty()) {
        ++documents_;
        openFile_ = outfiles::createNewFile(pdfFolder_,
                                            QStringLiteral("%1 %2").arg(stem_).arg(documents_, 3, 10, QLatin1Char('0')),
                                            QStringLiteral(".pdf"), createFolder_);
        printer_->setOutputFileName(openFile_);
    }
    if (!painter_.begin(printer_.get())) {
        const QString failed = openFile_;
        openFile_.clear();
        if (!failed.isEmpty()) {
            QFile::remove(failed);
            rt::raise(rt::PathFileAccess,
                      QStringLiteral("Não foi possível escrever %1").arg(QDir::toNativeSeparators(failed)));
        }
        rt::raise(PrinterError, QStringLiteral("A impressora %1 recusou o trabalho").arg(printer_->printerName()));
    }
    painter_.setFont(font_);
}

// The low byte is red, the next green, the third blue, so 255 draws red and 65280 green. At 1200
// dpi the width is 4 device pixels.
QPen PagePrinter::pen(Colour colour) const
{
    // About 1/300 inch: thin as the original's one-dot lines, still visible on screen.
    QPen p(QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
    p.setWidthF(dpi_ / 300.0);
    return p;
}

void PagePrinter::drawText(double x, double y, const QString &text, bool)
{
    // Runs before the empty-text check, so printing "" still opens a page.
    ensureDocument();
    if (text.isEmpty())
        return;
    painter_.setPen(Qt::black);
    // The original places a text's top at the current position; QPainter wants its baseline.
    painter_.drawText(QPointF(px(x), px(y) + metrics_->ascent()), text);
}

void PagePrinter::drawLine(double x1, double y1, double x2, double y2, Colour colour)
{
    ensureDocument();
    painter_.setPen(pen(colour));
    painter_.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
}

void PagePrinter::drawBox(double x1, double y1, double x2, double y2, Colour colour)
{
    ensureDocument();
    painter_.setPen(pen(colour));
    painter_.setBrush(Qt::NoBrush);
    // normalized makes the rectangle positive whichever corners come first.
    painter_.drawRect(QRectF(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2))).normalized());
}

void PagePrinter::endDocument()
{
    // Nothing printed since the last end: no page to send.
    if (!painter_.isActive())
        return;
    // The name is taken and cleared before ending, so a raise below leaves no open file behind,
    // and only a page that ended without error adds its file to files_.
    const QString file = openFile_;
    openFile_.clear();
    const bool ended = painter_.end();
    if (!ended || printer_->printerState() == QPrinter::Error) {
        if (file.isEmpty())
            rt::raise(PrinterError, QStringLiteral("A impressora %1 não aceitou a página").arg(printer_->printerName()));
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1").arg(QDir::toNativeSeparators(file)));
    }
    if (!file.isEmpty())
        files_.append(file);
}

} // namespace printing
