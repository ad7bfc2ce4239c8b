#pragma once
// What the printouts and the spreadsheet export read of a grid: every row (row 0 being the
// heading) and every column, zero-width ones included. The screens' grid implements it; tests
// and benchmarks use plain tables.
#include <QString>

namespace ui {

class GridCells {
public:
    virtual ~GridCells() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    virtual QString text(int row, int col) const = 0;
};

} // namespace ui
