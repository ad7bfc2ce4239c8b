#pragma once
// The maintenance screens' grid: a heading row (row 0, fixed) above body rows, a current cell that
// the code moves about, lines inserted as tab-separated texts, column widths in twips.
//
// Cells live in one flat vector of texts behind a table model, so a listing of 100,000 cards is one
// insertion into the vector and one model notification; the view only paints the rows on screen.
// Row 0 is shown as the view's column header, so it stays in place while the body scrolls.
//
// Readers that only need the contents (printout, spreadsheet export) use rows(), cols() and
// text(row, col): every row including the heading, every column including zero-width ones.
#include "platform/gridcells.h"

#include <QTableView>
#include <QString>
#include <QStringList>

#include <vector>

namespace ui {

class GridModel;

class Grid : public QTableView, public GridCells {
    Q_OBJECT
public:
    // A grid of cols columns and rows rows (the heading row included, so rows >= 2), all empty.
    explicit Grid(int cols, int rows, QWidget *parent = nullptr);
    ~Grid() override;

    // Contents, row 0 being the heading row.
    int rows() const override;
    int cols() const override;
    QString text(int row, int col) const override;
    void setText(int row, int col, const QString &text);

    // Grows with empty rows, or drops rows from the bottom; never below the heading and one body row.
    void setRows(int rows);

    // The current cell. Clicks move it; so does the code, without scrolling the view.
    int row() const { return row_; }
    int col() const { return col_; }
    void setRow(int row);
    void setCol(int col);
    QString text() const { return text(row_, col_); }
    void setText(const QString &text) { setText(row_, col_, text); }

    // Inserts a line of tab-separated cells at index (index == rows() appends). Missing cells stay
    // empty; cells beyond the last column are dropped.
    void addItem(const QString &line, int index);
    // The same for many lines, notifying the view once.
    void addItems(const QStringList &lines, int index);
    // Inserts whole rows at index from a flat list of cells, cols() per row: the path for listings.
    void addRows(int index, std::vector<QString> &&cells);
    // Removes one body row; the heading row and the last body row cannot be removed.
    void removeItem(int row);
    // Removes count body rows from row on, notifying the view once.
    void removeItems(int row, int count);

    // Every cell of rows row1..row2, columns col1..col2 takes text; the block's first cell becomes
    // the current one.
    void setBlockText(int row1, int col1, int row2, int col2, const QString &text);

    // Width in twips, shown through ui::twips.
    void setColWidth(int col, int twips);
    int colWidth(int col) const;
    // Alignment of the column's cells, heading included.
    void setColAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment colAlignment(int col) const;

signals:
    // Raised after a click (or double click) has made the clicked cell current. A double click
    // raises Click first, then DblClick. A click on the heading shows row() 0 while the signal
    // runs; afterwards the current cell is the one before (the heading is not a cell to work on).
    void Click();
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void checkRow(int row, int lowest) const;
    void checkCol(int col) const;
    void showCurrent();
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    void raiseAt(int row, int col, void (Grid::*signal)());

    GridModel *model_;
    std::vector<int> widths_;
    int row_ = 0;
    int col_ = 0;
    bool syncPending_ = false;
};

} // namespace ui
