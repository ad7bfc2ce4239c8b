/*
 * Clicks a grid row where a user would: the point lies in column 0, in the header viewport for row
 * 0 and in the table viewport otherwise. Double clicks go to the top-level window, mapped into its
 * coordinates.
 */
#include "gridclicks.h"

#include <QHeaderView>
#include <QtTest>

namespace testsupport {

namespace {
// A point inside column 0 of the row, scrolled into view, and the widget that receives it.
QPoint gridCellPoint(ui::Grid *grid, int row)
{
    if (row == 0) {
        QHeaderView *h = grid->horizontalHeader();
        return {h->sectionViewportPosition(0) + 10, h->height() / 2};
    }
    // Body row n is model row n - 1, because the heading is the header, not a model row.
    const QModelIndex index = grid->model()->index(row - 1, 0);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

QWidget *gridCellWidget(ui::Grid *grid, int row)
{
    return row == 0 ? grid->horizontalHeader()->viewport() : grid->viewport();
}
} // namespace

void clickGridRow(ui::Grid *grid, int row)
{
    QTest::mouseClick(gridCellWidget(grid, row), Qt::LeftButton, {}, gridCellPoint(grid, row));
}

void doubleClickGridRow(ui::Grid *grid, int row)
{
    QWidget *window = grid->window();
    const QPoint p = gridCellWidget(grid, row)->mapTo(window, gridCellPoint(grid, row));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, p);
}

} // namespace testsupport
