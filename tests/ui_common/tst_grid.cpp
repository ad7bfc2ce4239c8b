// The maintenance grid: rows with the heading as row 0, tab-separated lines, block text, widths in
// twips, and the click / double-click sequence the screens rely on.
#include "platform/runtime.h"
#include "ui_common/form.h"
#include "ui_common/grid.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Every cell of one grid row, in column order, with row 0 being the heading.
QStringList rowTexts(const ui::Grid &g, int row)
{
    QStringList cells;
    for (int c = 0; c < g.cols(); ++c)
        cells << g.text(row, c);
    return cells;
}

// Through the window, as the system delivers it: press, release, press, double click, release.
void doubleClick(QWidget *widget, QPoint pos)
{
    // The position is mapped into window coordinates because the event is delivered to the
    // window's QWindow, not to the widget.
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), pos));
}

// The error number of an rt::RuntimeError thrown by fn, or 0 when fn returns; other exceptions
// pass through.
int raised(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const rt::RuntimeError &e) {
        return e.number();
    }
    return 0;
}
} // namespace

class TstGrid : public QObject {
    Q_OBJECT

private slots:
    // The grid has four columns. addItem splits the line at tabs, leaves missing cells empty and
    // drops cells past the fourth; index 4 equals rows() and appends.
    void addItemSplitsTabsAtIndex_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("four cells, first body row") << "A\tB\t3\t9" << 1 << QStringList{"A", "B", "3", "9"};
        QTest::newRow("fewer cells stay empty") << "A\tB" << 2 << QStringList{"A", "B", "", ""};
        QTest::newRow("extra cells dropped") << "A\tB\tC\tD\tE" << 3 << QStringList{"A", "B", "C", "D"};
        QTest::newRow("index == rows appends") << "Z\t\t\t" << 4 << QStringList{"Z", "", "", ""};
    }
    void addItemSplitsTabsAtIndex()
    {
        QFETCH(QString, line);
        QFETCH(int, index);
        QFETCH(QStringList, cells);
        ui::Grid g(4, 4);
        g.setText(0, 0, QStringLiteral("Código"));
        g.setText(1, 0, QStringLiteral("old1"));
        g.setText(3, 0, QStringLiteral("old3"));
        g.addItem(line, index);
        // Each case inserts exactly one row, so 4 rows become 5 at any index.
        QCOMPARE(g.rows(), 5);
        QCOMPARE(rowTexts(g, index), cells);
        QCOMPARE(g.text(0, 0), QStringLiteral("Código"));
        // Rows at and below the index moved down by one.
        if (index <= 1)
            QCOMPARE(g.text(2, 0), QStringLiteral("old1"));
        // old3 moves from row 3 to row 4 for indexes 1 to 3; index 4 appends below it.
        if (index <= 3)
            QCOMPARE(g.text(4, 0), QStringLiteral("old3"));
    }

    // Grid(4, 9) is a heading plus eight filler rows, with spaces in columns 0 to 2. addRows takes
    // 4000 cells, four per row, and inserts 1000 rows at row 1: 1009 rows, with the filler pushed
    // down to rows 1001 to 1008.
    void bulkRowsKeepOrderAboveFiller()
    {
        ui::Grid g(4, 9);
        g.setBlockText(1, 0, 8, 2, QStringLiteral(" "));
        std::vector<QString> cells;
        for (int i = 0; i < 1000; ++i)
            cells.insert(cells.end(), {QString::number(i), QStringLiteral("n"), QString::number(i * 2), QString()});
        g.addRows(1, std::move(cells));
        QCOMPARE(g.rows(), 1009);
        // The model has one row fewer than the grid, since the heading is the header.
        QCOMPARE(g.model()->rowCount(), 1008);
        QCOMPARE(g.text(1, 0), QStringLiteral("0"));
        // Row 1000 holds i = 999, whose third cell is 999 * 2 = 1998.
        QCOMPARE(g.text(1000, 2), QStringLiteral("1998"));
        QCOMPARE(rowTexts(g, 1001), (QStringList{" ", " ", " ", ""}));
        QCOMPARE(g.model()->data(g.model()->index(999, 0)).toString(), QStringLiteral("999"));
    }

    void removeItemAndLimits()
    {
        ui::Grid g(2, 4);
        // Three rows inserted at row 1 make 7 rows; removing two from row 1 leaves r3 first and 5
        // rows.
        g.addItems({QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}, 1);
        g.removeItems(1, 2);
        QCOMPARE(g.text(1, 0), QStringLiteral("r3"));
        QCOMPARE(raised([&] { g.removeItems(2, 4); }), int(rt::InvalidCall));
        g.removeItem(1);
        QCOMPARE(g.rows(), 4);
        g.addItem(QStringLiteral("a\t1"), 1);
        g.setRow(4);
        // With rows heading, a and three empties, removing the current last row leaves 4 rows.
        g.removeItem(4);
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.row(), 3); // the current row stays inside the grid
        // Row 1 held "a", so an empty row moves up into it.
        g.removeItem(1);
        QCOMPARE(g.text(1, 0), QString());
        g.removeItem(1);
        QCOMPARE(g.rows(), 2);
        QCOMPARE(raised([&] { g.removeItem(1); }), int(rt::InvalidCall)); // the last body row stays
        QCOMPARE(raised([&] { g.removeItem(0); }), int(rt::InvalidCall)); // the heading stays
        // Index 0 would go above the heading. Index 3 is past rows() == 2, while index 2 would
        // append.
        QCOMPARE(raised([&] { g.addItem(QStringLiteral("x"), 0); }), int(rt::InvalidCall));
        QCOMPARE(raised([&] { g.addItem(QStringLiteral("x"), 3); }), int(rt::InvalidCall));
        // With 2 rows and 2 columns, row 2 and column 2 are one past the end.
        QCOMPARE(raised([&] { (void)g.text(2, 0); }), int(rt::InvalidCall));
        QCOMPARE(raised([&] { g.setCol(2); }), int(rt::InvalidCall));
    }

    void blockTextFillsOnlyTheBlock()
    {
        ui::Grid g(4, 5);
        for (int r = 0; r < 5; ++r)
            g.addItem(QStringLiteral("c\tn\td\tid"), g.rows());
        // Only rows 2 to 3 and columns 1 to 2, inclusive, get the text; column 0, column 3 and row
        // 1 stay empty.
        g.setBlockText(2, 1, 3, 2, QStringLiteral(" "));
        QCOMPARE(rowTexts(g, 1), (QStringList{"", "", "", ""}));
        QCOMPARE(rowTexts(g, 2), (QStringList{"", " ", " ", ""}));
        QCOMPARE(rowTexts(g, 3), (QStringList{"", " ", " ", ""}));
        QCOMPARE(rowTexts(g, 5), (QStringList{"c", "n", "d", "id"}));
        // The block's top-left cell is left current.
        QCOMPARE(g.row(), 2);
        QCOMPARE(g.col(), 1);
    }

    void currentCellText()
    {
        ui::Grid g(3, 3);
        g.setRow(2);
        g.setCol(1);
        // setText without a row and column writes the current cell.
        g.setText(QStringLiteral("x"));
        QCOMPARE(g.text(2, 1), QStringLiteral("x"));
        QCOMPARE(g.text(), QStringLiteral("x"));
        g.setRows(5);
        QCOMPARE(g.rows(), 5);
        // Shrinking to the heading plus one row pulls the current row from 2 back to 1.
        g.setRows(2);
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.row(), 1);
    }

    void widthsInTwipsAndAlignment()
    {
        ui::Grid g(2, 2);
        g.setColWidth(0, 1305);
        g.setColWidth(1, 0);
        QCOMPARE(g.colWidth(0), 1305);
        // colWidth gives back the twips that were set, and columnWidth gives the pixels that
        // ui::twips converts them to.
        QCOMPARE(g.columnWidth(0), ui::twips(1305));
        QCOMPARE(g.columnWidth(1), 0);
        g.setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        g.setText(0, 1, QStringLiteral("Dorvos"));
        g.setText(1, 1, QStringLiteral("5"));
        QCOMPARE(g.colAlignment(1), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(g.model()->data(g.model()->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        // Row 0's text shows up as the header's text, through headerData rather than as a model
        // row.
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dorvos"));
    }

    void clicksMakeTheCellCurrent()
    {
        ui::Grid g(3, 6);
        g.resize(400, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QStringList events;
        // Each handler notes the current cell at the moment its signal fires, so the list shows
        // which cell was current.
        connect(&g, &ui::Grid::Click, &g, [&] { events << QStringLiteral("Click %1,%2").arg(g.row()).arg(g.col()); });
        connect(&g, &ui::Grid::DblClick, &g, [&] { events << QStringLiteral("DblClick %1,%2").arg(g.row()).arg(g.col()); });

        // Model row 2 is grid row 3, so the click reports row 3.
        const QPoint cell = g.visualRect(g.model()->index(2, 1)).center();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(events, QStringList{"Click 3,1"});

        events.clear();
        const QPoint other = g.visualRect(g.model()->index(0, 2)).center();
        // The press emits Click before the DblClick, and the cell is already current for both.
        doubleClick(g.viewport(), other);
        QCOMPARE(events, (QStringList{"Click 1,2", "DblClick 1,2"}));

        events.clear();
        QHeaderView *header = g.horizontalHeader();
        // The middle of column 1's heading, in header viewport coordinates.
        const QPoint heading(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        doubleClick(header->viewport(), heading);
        // Lets any work queued by the double click run before the events and the current cell are
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(events, (QStringList{"Click 0,1", "DblClick 0,1"}));
        // The heading does not stay current: the cell clicked before is current again.
        QCOMPARE(g.row(), 1);
        QCOMPARE(g.col(), 2);
    }
};

// QTEST_MAIN creates the application object that the widget tests need, then runs the slots.
QTEST_MAIN(TstGrid)
#include "tst_grid.moc"
