#pragma once
// The printer object the listings print through, with the original printer's operations: positions
// and sizes in twips (1/1440 inch) from the top left of the printable area, text placed with its
// top at the current position, a new line moving down by the current font's line height.
//
// Printer holds the state and the rules of movement; a device only measures and draws. The real
// one (printer_device.h) paints on a QPrinter; RecordingPrinter keeps every operation for tests.
#include <QString>

#include <vector>

namespace printing {

// A colour as the original stores it: red + 256 * green + 65536 * blue.
using Colour = quint32;

class Printer {
public:
    virtual ~Printer() = default;

    void setFontName(const QString &name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    const QString &fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }
    bool fontBold() const { return fontBold_; }

    double currentX() const { return x_; }
    double currentY() const { return y_; }
    void setCurrentX(double x) { x_ = x; }
    void setCurrentY(double y) { y_ = y; }

    // Width of the printable area.
    virtual double scaleWidth() const = 0;
    // Printed width of text, and the height of one line, in the current font.
    virtual double textWidth(const QString &text) const = 0;
    virtual double textHeight() const = 0;

    // Prints text at the current position; the position moves past it, or, with endLine, to the
    // start of the next line.
    void print(const QString &text, bool endLine = true);
    // A horizontal line from the current position across to x; the position moves to its end.
    void line(double x, Colour colour = 0);
    // An outlined box with corners (x1, y1) and (x2, y2); the position moves to (x2, y2).
    void box(double x1, double y1, double x2, double y2, Colour colour = 0);
    // Ends the document: the page goes to the printer; the next operation starts a new one at
    // the top left.
    void endDoc();

protected:
    virtual void fontChanged() {}
    // endLine: whether the line ends after this text (a device may ignore it).
    virtual void drawText(double x, double y, const QString &text, bool endLine) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2, Colour colour) = 0;
    virtual void drawBox(double x1, double y1, double x2, double y2, Colour colour) = 0;
    virtual void endDocument() = 0;

private:
    QString fontName_ = QStringLiteral("Arial");
    double fontSize_ = 10;
    bool fontBold_ = false;
    double x_ = 0;
    double y_ = 0;
};

// Keeps every operation with its position and font. Its metric is fixed so that tests can
// compute every position: a character is half an em wide and a line is 1.15 em high (Arial's
// line spacing), whatever the font name or weight.
class RecordingPrinter : public Printer {
public:
    struct Op {
        enum Kind { Text, Line, Box, EndDoc };
        Kind kind = Text;
        QString text;
        double x = 0, y = 0;   // text: where it starts; line and box: the first corner
        double x2 = 0, y2 = 0; // line and box: the second corner
        bool endLine = false;
        QString fontName;
        double fontSize = 0;
        bool bold = false;
        Colour colour = 0;
    };

    explicit RecordingPrinter(double scaleWidth = 11520) : width_(scaleWidth) {}

    double scaleWidth() const override { return width_; }
    double textWidth(const QString &text) const override { return text.size() * fontSize() * 10; }
    double textHeight() const override { return fontSize() * 23; }

    const std::vector<Op> &ops() const { return ops_; }
    // The operations of each document, without the EndDoc that closed it; operations after the
    // last EndDoc form a last, unfinished document.
    std::vector<std::vector<Op>> documents() const;

protected:
    void drawText(double x, double y, const QString &text, bool endLine) override;
    void drawLine(double x1, double y1, double x2, double y2, Colour colour) override;
    void drawBox(double x1, double y1, double x2, double y2, Colour colour) override;
    void endDocument() override;

private:
    Op op(Op::Kind kind) const;
    // A line or box from (x1, y1) to (x2, y2).
    Op figure(Op::Kind kind, double x1, double y1, double x2, double y2, Colour colour) const;

    double width_;
    std::vector<Op> ops_;
};

} // namespace printing
