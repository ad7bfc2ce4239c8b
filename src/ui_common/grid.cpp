/*
 * Keeps a grid of texts in GridModel, one flat row-major vector of QStrings with cols_ entries per
 * grid row, and shows it through the QTableView that Grid derives from. Grid row 0 is served as
 * the horizontal header and grid row r as model row r - 1, so every call that crosses between Grid
 * and the view shifts the row by one. Grid checks row and column bounds, raising InvalidCall when
 * they fail, and then calls the model, which emits the header, data, insert or remove
 * notifications. The current cell lives in Grid's row_ and col_. Code moves reach the view through
 * one queued call to showCurrent, while clicks and keys copy the view's cell back into row_ and
 * col_.
 */
#include "ui_common/grid.h"

#include "platform/runtime.h"
#include "ui_common/form.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace ui {

// Grid row r is model row r - 1; grid row 0 (the heading) is the model's column header.
class GridModel : public QAbstractTableModel {
public:
    // Starts with rows * cols empty cells and every column left-aligned. gridRows divides by
    // cols_, so cols must be at least 1; Grid passes max(cols, 1).
    GridModel(int cols, int rows, QObject *parent)
        : QAbstractTableModel(parent), cols_(cols), cells_(std::size_t(rows) * cols), align_(cols, Qt::AlignLeft | Qt::AlignVCenter)
    {
    }

    // Counts only body rows: a grid of 9 rows is a model of 8. A valid parent has no children
    // because the table is flat.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : gridRows() - 1; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    // The model row is shifted back to its grid row, so model row 0 shows grid row 1. Alignment is
    // per column, so every row of a column shares it.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return cell(index.row() + 1, index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(align_[index.column()]);
        return {};
    }

    // The vertical header, which Grid hides, gets nothing. The horizontal header shows grid row 0,
    // so the heading stays in place while the body scrolls.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= cols_)
            return {};
        if (role == Qt::DisplayRole)
            return cell(0, section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(align_[section]);
        return {};
    }

    // Cells can be selected but never edited, whatever the view's edit triggers are.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The row count is derived from the vector's size, so insert and remove never have to keep a
    // separate counter in step.
    int gridRows() const { return int(cells_.size() / cols_); }
    int cols() const { return cols_; }
    // No bounds check is made here; Grid's checkRow and checkCol run first. For example, with 4
    // columns, cell (2, 1) is element 2 * 4 + 1 = 9.
    const QString &cell(int row, int col) const { return cells_[std::size_t(row) * cols_ + col]; }

    void setCell(int row, int col, const QString &text)
    {
        cells_[std::size_t(row) * cols_ + col] = text;
        notify(row, col, row, col);
    }

    // Both bounds are inclusive, and the caller must already have ordered them (setBlockText swaps
    // them).
    void fill(int row1, int col1, int row2, int col2, const QString &text)
    {
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                cells_[std::size_t(r) * cols_ + c] = text;
        notify(row1, col1, row2, col2);
    }

    // row is a grid row, so the new rows go in before model row row - 1. Every cell is inserted
    // but only size / cols_ rows are announced, so callers pass whole rows (addRows rounds up,
    // setRows sizes exactly). For example, with 3 columns, row 5 and 6 cells: n is 2, model rows 4
    // to 5 are announced, and the cells go in at offset 15.
    void insert(int row, std::vector<QString> &&cells)
    {
        const int n = int(cells.size() / cols_);
        if (n == 0)
            return;
        beginInsertRows({}, row - 1, row - 1 + n - 1);
        cells_.insert(cells_.begin() + std::ptrdiff_t(row) * cols_, std::make_move_iterator(cells.begin()),
                      std::make_move_iterator(cells.end()));
        endInsertRows();
    }

    // row is a grid row of at least 1 and count is greater than 0; Grid checks both before
    // calling.
    void remove(int row, int count)
    {
        beginRemoveRows({}, row - 1, row - 1 + count - 1);
        const auto first = cells_.begin() + std::ptrdiff_t(row) * cols_;
        cells_.erase(first, first + std::ptrdiff_t(count) * cols_);
        endRemoveRows();
    }

    // Refreshes the whole column, heading included, since the header reads its alignment from
    // align_ too.
    void setAlignment(int col, Qt::Alignment alignment)
    {
        align_[col] = alignment;
        notify(0, col, gridRows() - 1, col);
    }
    Qt::Alignment alignment(int col) const { return align_[col]; }

private:
    // Splits a grid-row range between the header and the body. For example, fill(0, 0, 8, 2) emits
    // headerDataChanged for columns 0 to 2 and dataChanged for model rows 0 to 7. A range of row 0
    // alone leaves row1 at 1, above row2 at 0, so no dataChanged is emitted.
    void notify(int row1, int col1, int row2, int col2)
    {
        if (row1 == 0)
            emit headerDataChanged(Qt::Horizontal, col1, col2);
        row1 = std::max(row1, 1);
        if (row2 >= row1)
            emit dataChanged(index(row1 - 1, col1), index(row2 - 1, col2));
    }

    // The column count never changes after construction; only rows are inserted or removed.
    int cols_;
    std::vector<QString> cells_; // row-major, heading row first
    std::vector<Qt::Alignment> align_;
};

// widths_ holds one twips figure per column and is filled from the header's default sizes below.
// The grid is clamped to at least one column and to the heading plus one body row.
Grid::Grid(int cols, int rows, QWidget *parent) : QTableView(parent), widths_(std::max(cols, 1), 0)
{
    setObjectName(QStringLiteral("Listagem"));
    model_ = new GridModel(std::max(cols, 1), std::max(rows, 2), this);
    setModel(model_);

    // Uniform rows of the classic grid height, no measuring of contents.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every body row is 240 twips high.
    verticalHeader()->setDefaultSectionSize(ui::twips(240));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    // A click on the heading makes the heading cell current; it selects no column.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
    // Dragging across the heading selects no column either.
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, nullptr, nullptr);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // The code moves the current cell without scrolling; the keyboard scrolls explicitly.
    setAutoScroll(false);
    // Until setColWidth is called, colWidth reports the header's default width in pixels at 15
    // twips per pixel.
    for (int c = 0; c < model_->cols(); ++c)
        widths_[c] = horizontalHeader()->sectionSize(c) * 15;

    // The release that ends a double click raises no further click.
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { cellClicked(index.row() + 1, index.column()); });
    // As with single clicks, the model row is turned back into a grid row before reaching Grid's
    // handlers.
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { cellDoubleClicked(index.row() + 1, index.column()); });
    // Header sections are the heading row's cells, so they report grid row 0.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { cellClicked(0, section); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { cellDoubleClicked(0, section); });
}

Grid::~Grid() = default;

int Grid::rows() const { return model_->gridRows(); }
int Grid::cols() const { return model_->cols(); }

// Row 0, the heading, can be read and written like any body row.
QString Grid::text(int row, int col) const
{
    checkRow(row, 0);
    checkCol(col);
    return model_->cell(row, col);
}

void Grid::setText(int row, int col, const QString &text)
{
    checkRow(row, 0);
    checkCol(col);
    model_->setCell(row, col, text);
}

// A grid of fewer than 2 rows is refused. Growing appends empty rows at the bottom; shrinking
// drops bottom rows. For example, going from 9 rows to 5 removes grid rows 5 to 8, and a current
// row past the new end moves to row 4.
void Grid::setRows(int rows)
{
    if (rows < 2)
        rt::raise(rt::InvalidCall);
    const int now = model_->gridRows();
    if (rows > now)
        model_->insert(now, std::vector<QString>(std::size_t(rows - now) * cols()));
    else if (rows < now)
        model_->remove(rows, now - rows);
    if (row_ >= rows)
        setRow(rows - 1);
}

// The lowest row accepted is 0, so the heading can be made current; showCurrent then clears the
// view's selection.
void Grid::setRow(int row)
{
    checkRow(row, 0);
    row_ = row;
    showCurrent();
}

void Grid::setCol(int col)
{
    checkCol(col);
    col_ = col;
    showCurrent();
}

void Grid::addItem(const QString &line, int index) { addItems(QStringList{line}, index); }

// Each line fills one row. For example, "A\tB" in a 3-column grid gives "A", "B" and an empty
// cell, and a fourth tab-separated part would be dropped. All lines go in as one insertion.
void Grid::addItems(const QStringList &lines, int index)
{
    const int n = cols();
    std::vector<QString> cells(std::size_t(lines.size()) * n);
    std::size_t at = 0;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int c = 0; c < n && c < parts.size(); ++c)
            cells[at + c] = parts[c];
        at += n;
    }
    addRows(index, std::move(cells));
}

// index runs from 1 to rows(), so nothing can go above the heading, and index == rows() appends.
// An empty list inserts nothing.
void Grid::addRows(int index, std::vector<QString> &&cells)
{
    if (index < 1 || index > rows())
        rt::raise(rt::InvalidCall);
    // Pads a partial last row with empty cells. For example, 7 cells in a 3-column grid become 9.
    const std::size_t whole = (cells.size() + cols() - 1) / cols() * cols();
    cells.resize(whole);
    model_->insert(index, std::move(cells));
}

void Grid::removeItem(int row) { removeItems(row, 1); }

// At least the heading and one body row always remain. For example, with 9 rows, removing 6 from
// row 3 is allowed (3 + 6 = 9, 9 - 6 = 3). A current row past the new end moves to the last row,
// and showCurrent runs even when row_ keeps its value, because the model rows under it have
// shifted.
void Grid::removeItems(int row, int count)
{
    if (count <= 0)
        return;
    checkRow(row, 1);
    if (row + count > rows() || rows() - count < 2)
        rt::raise(rt::InvalidCall);
    model_->remove(row, count);
    if (row_ >= rows())
        row_ = rows() - 1;
    showCurrent();
}

// The corners may be given in either order. The top-left cell of the normalized block becomes
// current.
void Grid::setBlockText(int row1, int col1, int row2, int col2, const QString &text)
{
    checkRow(row1, 0);
    checkRow(row2, 0);
    checkCol(col1);
    checkCol(col2);
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    model_->fill(row1, col1, row2, col2, text);
    row_ = row1;
    col_ = col1;
    showCurrent();
}

// The figure is stored as given, even when negative, so colWidth returns it; the view is given at
// least 0.
void Grid::setColWidth(int col, int twips)
{
    checkCol(col);
    widths_[col] = twips;
    setColumnWidth(col, ui::twips(std::max(twips, 0)));
}

int Grid::colWidth(int col) const
{
    checkCol(col);
    return widths_[col];
}

void Grid::setColAlignment(int col, Qt::Alignment alignment)
{
    checkCol(col);
    model_->setAlignment(col, alignment);
}

Qt::Alignment Grid::colAlignment(int col) const
{
    checkCol(col);
    return model_->alignment(col);
}

// lowest is 0 where the heading is allowed and 1 where only body rows are.
void Grid::checkRow(int row, int lowest) const
{
    if (row < lowest || row >= rows())
        rt::raise(rt::InvalidCall);
}

void Grid::checkCol(int col) const
{
    if (col < 0 || col >= cols())
        rt::raise(rt::InvalidCall);
}

// The queued call runs after control returns to the event loop, so it reads row_ and col_ as they
// stand by then. syncPending_ keeps at most one such call waiting.
void Grid::showCurrent()
{
    // Loops that walk the rows move the current cell many times: show only where it ends.
    if (syncPending_)
        return;
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncPending_ = false;
            QItemSelectionModel *selection = selectionModel();
            // The heading row has no model row, and a row out of range has none either, so in both
            // cases the view shows no current cell. Because autoScroll is off, the view does not
            // scroll to the new cell.
            if (row_ >= 1 && row_ < rows())
                selection->setCurrentIndex(model_->index(row_ - 1, col_), QItemSelectionModel::ClearAndSelect);
            else {
                selection->clearSelection();
                selection->clearCurrentIndex();
            }
        },
        Qt::QueuedConnection);
}

void Grid::cellClicked(int row, int col) { raiseAt(row, col, &Grid::Click); }

void Grid::cellDoubleClicked(int row, int col) { raiseAt(row, col, &Grid::DblClick); }

// Sets the clicked cell as current before emitting, so handlers read it through row() and col().
// Handlers may also move it themselves.
void Grid::raiseAt(int row, int col, void (Grid::*signal)())
{
    const int previousRow = row_, previousCol = col_;
    row_ = row;
    col_ = col;
    emit(this->*signal)();
    // A heading click restores the previous cell only when the handler left the heading current in
    // the same column. A handler that moved the current cell elsewhere keeps its move.
    if (row == 0 && row_ == 0 && col_ == col) {
        row_ = previousRow;
        col_ = previousCol;
    }
}

// The view moves its own current index first. The new cell is then copied into row_ and col_, and
// the view scrolls to it explicitly because autoScroll is off. When there is no current index,
// row_ and col_ keep their values.
void Grid::keyPressEvent(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        row_ = current.row() + 1;
        col_ = current.column();
        scrollTo(current);
    }
}

} // namespace ui
