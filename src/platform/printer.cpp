/*
 * Printer keeps the font and the current position and moves the position after each operation,
 * while subclasses measure and draw through the protected hooks. Each font setter calls
 * fontChanged so a device can rebuild its font before the next measurement. RecordingPrinter
 * stores each hook call as an Op stamped with the font in force.
 */
#include "platform/printer.h"

namespace printing {

void Printer::setFontName(const QString &name)
{
    fontName_ = name;
    fontChanged();
}

void Printer::setFontSize(double points)
{
    fontSize_ = points;
    fontChanged();
}

void Printer::setFontBold(bool bold)
{
    fontBold_ = bold;
    fontChanged();
}

// Drawn at the old position, then stepped in the current font: with RecordingPrinter at size 10,
// "abc" moves x from 0 to 300, and an ended line resets x to 0 and adds 230 to y.
void Printer::print(const QString &text, bool endLine)
{
    drawText(x_, y_, text, endLine);
    if (endLine) {
        x_ = 0;
        y_ += textHeight();
    } else {
        x_ += textWidth(text);
    }
}

void Printer::line(double x, Colour colour)
{
    drawLine(x_, y_, x, y_, colour);
    x_ = x;
}

// Drawn from the given corners, not from the current position, which still ends on the second
// corner.
void Printer::box(double x1, double y1, double x2, double y2, Colour colour)
{
    drawBox(x1, y1, x2, y2, colour);
    x_ = x2;
    y_ = y2;
}

void Printer::endDoc()
{
    endDocument();
    x_ = 0;
    y_ = 0;
}

RecordingPrinter::Op RecordingPrinter::op(Op::Kind kind) const
{
    Op o;
    o.kind = kind;
    o.fontName = fontName();
    o.fontSize = fontSize();
    o.bold = fontBold();
    return o;
}

RecordingPrinter::Op RecordingPrinter::figure(Op::Kind kind, double x1, double y1, double x2, double y2,
                                             Colour colour) const
{
    Op o = op(kind);
    o.x = x1;
    o.y = y1;
    o.x2 = x2;
    o.y2 = y2;
    o.colour = colour;
    return o;
}

void RecordingPrinter::drawText(double x, double y, const QString &text, bool endLine)
{
    Op o = op(Op::Text);
    o.text = text;
    o.x = x;
    o.y = y;
    o.endLine = endLine;
    ops_.push_back(std::move(o));
}

void RecordingPrinter::drawLine(double x1, double y1, double x2, double y2, Colour colour)
{
    ops_.push_back(figure(Op::Line, x1, y1, x2, y2, colour));
}

void RecordingPrinter::drawBox(double x1, double y1, double x2, double y2, Colour colour)
{
    ops_.push_back(figure(Op::Box, x1, y1, x2, y2, colour));
}

void RecordingPrinter::endDocument()
{
    ops_.push_back(op(Op::EndDoc));
}

// Each EndDoc opens a new list and only an empty last list is dropped, so no operations give no
// documents and two EndDocs in a row keep an empty document between them.
std::vector<std::vector<RecordingPrinter::Op>> RecordingPrinter::documents() const
{
    std::vector<std::vector<Op>> docs(1);
    for (const Op &o : ops_) {
        if (o.kind == Op::EndDoc)
            docs.emplace_back();
        else
            docs.back().push_back(o);
    }
    if (docs.back().empty())
        docs.pop_back();
    return docs;
}

} // namespace printing
