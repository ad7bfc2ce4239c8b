#pragma once
// The real printer object: paints each document with QPainter on a QPrinter, either the
// system's default printer or one PDF file per document. Arial is asked for by name; where the
// machine lacks it, fontconfig's metric-compatible stand-in (Liberation Sans) prints instead.
#include "platform/printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <memory>
#include <optional>

namespace printing {

// Where a printout goes: PDF files in the configured folder ([impressao] destino) when one is set,
// else the system's default printer, else PDF files in the exports folder.
struct Target {
    QString pdfFolder;      // empty: the system's default printer
    bool noPrinter = false; // PDFs because there is no printer: the user is told where they are
};
Target target(const QString &configuredFolder);

// The original runtime's number for a printer that cannot print.
constexpr int PrinterError = 482;

class PagePrinter : public Printer {
public:
    // pdfFolder empty: the system's default printer, one print job per document. Otherwise each
    // document is a new PDF file (A4) in pdfFolder, named after docName; createFolder makes the
    // folder when it is missing, else a missing folder is an error.
    explicit PagePrinter(const QString &docName, const QString &pdfFolder = {}, bool createFolder = false);
    // A document still open (its job failed half-way) is abandoned, not printed.
    ~PagePrinter() override;

    double scaleWidth() const override;
    double textWidth(const QString &text) const override;
    double textHeight() const override;

    // The PDF files written so far, in order.
    const QStringList &files() const { return files_; }
    // Name of the printer printed on, or empty for PDF.
    QString printerName() const;

protected:
    void fontChanged() override;
    void drawText(double x, double y, const QString &text, bool endLine) override;
    void drawLine(double x1, double y1, double x2, double y2, Colour colour) override;
    void drawBox(double x1, double y1, double x2, double y2, Colour colour) override;
    void endDocument() override;

private:
    void ensureDocument();
    double px(double twips) const { return twips * dpi_ / 1440.0; }
    QPen pen(Colour colour) const;

    QString docName_;
    QString pdfFolder_;
    bool createFolder_;
    QString stem_;
    int documents_ = 0;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    double dpi_ = 1200;
    QFont font_;
    std::optional<QFontMetricsF> metrics_;
    QString openFile_;
    QStringList files_;
};

} // namespace printing
