#pragma once
// Grids and printer records for the listing tests: a plain table behind ui::GridCells that
// notes every read outside it, and one-line descriptions of recorded printer operations.
#include "platform/gridcells.h"
#include "platform/printer.h"

#include <QList>
#include <QStringList>

namespace testsupport {

class TableGrid : public ui::GridCells {
public:
    TableGrid(int cols, QList<QStringList> rows) : cols_(cols), rows_(std::move(rows)) {}
    int rows() const override { return int(rows_.size()); }
    int cols() const override { return cols_; }
    QString text(int row, int col) const override
    {
        if (row < 0 || row >= rows() || col < 0 || col >= cols_) {
            ++outside_;
            return {};
        }
        return col < rows_[row].size() ? rows_[row][col] : QString();
    }
    void append(const QStringList &row) { rows_.append(row); }
    int readsOutside() const { return outside_; }

private:
    int cols_;
    QList<QStringList> rows_;
    mutable int outside_ = 0;
};

// "T x y size[b] [text]" with a trailing " /" where the line ends, "L x1 y1 x2 y2 colour",
// "B x1 y1 x2 y2 colour", "E".
inline QString describe(const printing::RecordingPrinter::Op &op)
{
    using Op = printing::RecordingPrinter::Op;
    const auto n = [](double v) { return QString::number(v, 'f', 1).remove(QStringLiteral(".0")); };
    switch (op.kind) {
    case Op::Text:
        return QStringLiteral("T %1 %2 %3%4 [%5]%6")
            .arg(n(op.x), n(op.y), n(op.fontSize), op.bold ? QStringLiteral("b") : QString(), op.text,
                 op.endLine ? QStringLiteral(" /") : QString());
    case Op::Line:
        return QStringLiteral("L %1 %2 %3 %4 %5").arg(n(op.x), n(op.y), n(op.x2), n(op.y2)).arg(op.colour);
    case Op::Box:
        return QStringLiteral("B %1 %2 %3 %4 %5").arg(n(op.x), n(op.y), n(op.x2), n(op.y2)).arg(op.colour);
    case Op::EndDoc:
        return QStringLiteral("E");
    }
    return {};
}

inline QStringList describe(const std::vector<printing::RecordingPrinter::Op> &ops)
{
    QStringList out;
    for (const auto &op : ops)
        out << describe(op);
    return out;
}

} // namespace testsupport
