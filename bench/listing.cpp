// Listing a whole card table on the card screen: the query alone (data::listarCartoes), and the
// screen's Visualizar end to end (grid cleared, query, grid filled, count and total shown, the
// view laid out and painted).
//
//   bench_listing [--engine sqlite|postgres] [--cards N] [--runs N] [--dir FOLDER] [--label NAME]
//
// Run with QT_QPA_PLATFORM=offscreen where there is no display. SQLite: a file in FOLDER
// (default: the current folder), removed at the end. PostgreSQL: a new database on the server of
// DORVOS_TEST_PG_URL, dropped at the end. Prints one line per series (median, min, max, peak RSS)
// and the memory the filled grid holds.
#include "benchdata.h"
#include "options.h"
#include "cards/manutcar.h"
#include "data/manutencao_cartoes.h"
#include "settings/modulo.h"
#include "ui_common/grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double currentRssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

bench::Series time(int runs, const std::function<void()> &work)
{
    work(); // warm-up: caches, the first connection
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::summary(std::move(ms));
}

// Times of whole listings: one decimal.
void print(const char *operation, const QByteArray &engine, const bench::Series &s)
{
    bench::printRow(operation, engine.constData(), s, bench::peakRssMb(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const QString engine = options.engine(), folder = options.folder();
    const QString label = options.text(QStringLiteral("--label"));
    const int cards = int(options.number(QStringLiteral("--cards"), 100000));
    const int runs = int(std::max<qint64>(1, options.number(QStringLiteral("--runs"), 10)));

    int status = 0;
    try {
        startup::Geral &g = startup::geral();
        bench::Database db(engine, folder, QStringLiteral("listing"));
        const data::Location &where = db.where();
        if (where.engine == data::Engine::PostgreSQL)
            g.settings.baseUrl = where.url;
        else
            g.CaminhoBase = where.path.left(where.path.size() - 3) + QStringLiteral("dat");
        QElapsedTimer timer;
        timer.start();
        // Codes of 13 digits and names of up to 25 characters, as the counter accepts them.
        db.fillCards(cards, QStringLiteral("Cliente número "));
        const QByteArray e = (label.isEmpty() ? engine : label).toUtf8();
        std::printf("# %s: %d cards generated in %.1f s\n", e.constData(), cards, double(timer.elapsed()) / 1000.0);

        const QString de = QStringLiteral("0"), ate = QStringLiteral("9999999999999");
        std::size_t listed = 0;
        print("card listing, query alone", e, time(runs, [&] { listed = data::listarCartoes(where, de, ate, data::PorCodigo).size(); }));
        if (int(listed) != cards)
            rt::raise(5, QStringLiteral("%1 cards listed of %2").arg(listed).arg(cards));

        const double before = currentRssMb();
        timer.start();
        auto *screen = new cards::Manutcar;
        screen->show();
        QCoreApplication::processEvents();
        const double opened = double(timer.nsecsElapsed()) / 1e6;
        const double withGrid = currentRssMb();
        std::printf("# opening the screen (listing included, shown): %.1f ms\n", opened);

        print("card listing, Visualizar", e, time(runs, [&] {
                  screen->Visualizar_Click();
                  QCoreApplication::processEvents(); // layout and paint of the view
              }));
        ui::Grid *grid = screen->listagem();
        if (grid->rows() != cards + 9 || grid->text(cards, 0).isEmpty())
            rt::raise(5, QStringLiteral("the grid holds %1 rows").arg(grid->rows()));
        std::printf("# grid: %d rows, Total_mov %s, Tdorvos %s; RSS %.1f MB before the screen, %.1f MB with "
                    "the grid filled (+%.1f MB), peak %.1f MB\n",
                    grid->rows(), qPrintable(screen->findChild<QWidget *>(QStringLiteral("Total_mov"))->property("text").toString()),
                    qPrintable(screen->totalDorvos()), before, withGrid, withGrid - before, bench::peakRssMb());
        std::fflush(stdout);
        delete screen;
    } catch (const rt::RuntimeError &err) {
        std::fprintf(stderr, "error %d: %s\n", err.number(), qPrintable(err.description()));
        status = 1;
    }

    return status;
}
