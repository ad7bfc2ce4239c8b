// Listings leaving the screen: the screens' grid holding 100,000 cards exported to .xlsx, and 10,000 card lines
// printed to PDF. Prints a row per operation (median, min, max of several runs, peak memory) and, as notes,
// the processor time and the memory the export added.
//   bench_export_print [runs] [folder to keep the output in]
#include "common.h"
#include "cards/impressao_cartoes.h"
#include "export/exporta_excel.h"
#include "platform/printer_device.h"
#include "ui_common/grid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

namespace {
// The screens' grid filled as a listing fills it: the heading, then every card in one insertion.
std::unique_ptr<ui::Grid> cardGrid(int cards)
{
    auto grid = std::make_unique<ui::Grid>(4, 2);
    const QStringList heading{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"),
                              QStringLiteral("ID")};
    for (int c = 0; c < 4; ++c)
        grid->setText(0, c, heading[c]);
    std::vector<QString> cells;
    cells.reserve(size_t(cards) * 4);
    for (int i = 1; i <= cards; ++i) {
        cells.push_back(QStringLiteral("56%1").arg(i, 11, 10, QLatin1Char('0')));
        cells.push_back(QStringLiteral("Cliente número %1 da Loja").arg(i));
        cells.push_back(QString::number(i * 37 % 2000000));
        cells.push_back(QString::number(i));
    }
    grid->addRows(1, std::move(cells));
    return grid;
}

// Processor time of this process (user + system), in seconds: on a busy machine it shows what the
// work costs, where the wall-clock time also counts the waits for a core.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One row in the benchmarks' common format; times in seconds, peak in kB.
void row(const char *operation, const std::vector<double> &seconds, long peakKb)
{
    std::vector<double> ms;
    for (double s : seconds)
        ms.push_back(s * 1000);
    bench::printRow(operation, "none (offscreen)", bench::summary(std::move(ms)), peakKb / 1024.0);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir tmp;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(out);

    const auto big = cardGrid(100000);
    bench::resetPeak();
    const long before = bench::statusKb("VmRSS:");
    std::vector<double> times, cpu;
    for (int r = 0; r < runs; ++r) {
        const QString path = QDir(out).filePath(QStringLiteral("export-%1.xlsx").arg(r));
        QElapsedTimer t;
        t.start();
        const double c0 = cpuSeconds();
        exportacao::escreveLivro(*big, path);
        cpu.push_back(cpuSeconds() - c0);
        times.push_back(t.elapsed() / 1000.0);
    }
    const long after = bench::statusKb("VmHWM:");
    row("export 100,000 card lines", times, after);
    std::printf("# export: %d rows x 4 columns, %d runs, processor time median %.3f s; resident %.1f MB with the grid"
                " before the export, peak %.1f MB during it: the export added %.1f MB\n",
                big->rows(), runs, bench::median(cpu), before / 1024.0, after / 1024.0, (after - before) / 1024.0);

    const auto lines = cardGrid(10000);
    times.clear();
    cpu.clear();
    int pages = 0;
    for (int r = 0; r < std::min(runs, 3); ++r) {
        const QString folder = QDir(out).filePath(QStringLiteral("pdf-%1").arg(r));
        QElapsedTimer t;
        t.start();
        const double c0 = cpuSeconds();
        printing::PagePrinter p(QStringLiteral("Listagem de cartões"), folder, true);
        cards::ImprimeCartoes(p, *lines, 1, QStringLiteral("Loja de demonstração").leftJustified(40),
                              QStringLiteral("123,456,789"));
        times.push_back(t.elapsed() / 1000.0);
        cpu.push_back(cpuSeconds() - c0);
        pages = int(p.files().size());
    }
    row("print 10,000 lines to PDF", times, bench::statusKb("VmHWM:"));
    std::printf("# print: %d pages, one PDF file each, %d runs, processor time median %.3f s\n", pages,
                int(times.size()), bench::median(cpu));
    return 0;
}
