// Listings leaving the screen: a 100,000-card grid exported to .xlsx, and 10,000 card lines
// printed to PDF. Prints the median of several runs and the memory the export added.
//   bench_listings [runs] [folder to keep the output in]
#include "cards/impressao_cartoes.h"
#include "export/exporta_excel.h"
#include "platform/printer_device.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// A grid held wholly in memory: row 0 is the header and each card adds one row of four texts. The
// cells are stored row by row in one flat vector, so text(row, col) reads index row * 4 + col; for
// example, row 2, column 1 is cells_[9].
class FlatGrid : public ui::GridCells {
public:
    explicit FlatGrid(int cards) : rows_(cards + 1)
    {
        // One reservation for all cells, so the vector never reallocates while the 400,004 strings
        // for 100,000 cards are added.
        cells_.reserve(size_t(rows_) * 4);
        cells_.insert(cells_.end(), {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"),
                                     QStringLiteral("ID")});
        for (int i = 1; i <= cards; ++i) {
            // Code "56" followed by i padded to 11 digits, 13 characters in all; for example, i =
            // 7 gives "5600000000007".
            cells_.push_back(QStringLiteral("56%1").arg(i, 11, 10, QLatin1Char('0')));
            cells_.push_back(QStringLiteral("Cliente número %1 da Loja").arg(i));
            // Balance i * 37 modulo 2,000,000, written in the C locale; for example, i = 100,000
            // gives 3,700,000 % 2,000,000 = 1,700,000. The largest product, 3,700,000, fits in an
            // int.
            cells_.push_back(QLocale::c().toString(i * 37 % 2000000));
            cells_.push_back(QString::number(i));
        }
    }
    int rows() const override { return rows_; }
    int cols() const override { return 4; }
    QString text(int row, int col) const override { return cells_[size_t(row) * 4 + col]; }

private:
    int rows_;
    std::vector<QString> cells_;
};

// ru_maxrss is the peak resident size since the process started, in kilobytes on Linux. It never
// falls, so later readings show only growth beyond every earlier peak.
long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Takes a copy to sort. With an even count it returns the upper middle value. It needs at least
// one value, which main ensures by keeping runs at 1 or more.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 from atoi, and the max raises it to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir tmp;
    // With a folder argument the output stays there; otherwise it goes to tmp, which is deleted
    // when main returns.
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(out);

    const FlatGrid big(100000);
    // Read after the grid is built, so the grid's own memory is part of the baseline and the
    // difference is what the exports added.
    const long before = maxRssKb();
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const QString path = QDir(out).filePath(QStringLiteral("export-%1.xlsx").arg(r));
        QElapsedTimer t;
        t.start();
        exportacao::escreveLivro(big, path);
        times.push_back(t.elapsed() / 1000.0);
    }
    const long after = maxRssKb();
    std::printf("export 100,000 card lines (400,004 cells): median %.3f s of %d runs (min %.3f, max %.3f)\n",
                median(times), runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    std::printf("  peak RSS %.1f MB with the grid, %.1f MB before the export: the export added %.1f MB\n",
                after / 1024.0, before / 1024.0, (after - before) / 1024.0);

    const FlatGrid lines(10000);
    times.clear();
    int pages = 0;
    // PDF printing runs at most 3 times, whatever runs is.
    for (int r = 0; r < std::min(runs, 3); ++r) {
        const QString folder = QDir(out).filePath(QStringLiteral("pdf-%1").arg(r));
        QElapsedTimer t;
        t.start();
        printing::PagePrinter p(QStringLiteral("Listagem de cartões"), folder, true);
        cards::ImprimeCartoes(p, lines, 1, QStringLiteral("Loja de demonstração").leftJustified(40),
                              QStringLiteral("123,456,789"));
        times.push_back(t.elapsed() / 1000.0);
        // The page count is taken from the last run and assumed equal across runs.
        pages = int(p.files().size());
    }
    std::printf("print 10,000 card lines to PDF (%d pages, one file each): median %.3f s of %d runs\n", pages,
                median(times), int(times.size()));
    return 0;
}
