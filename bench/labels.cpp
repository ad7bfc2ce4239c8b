// Card labels to PDF: 10,000 labels of 13-digit codes written as one PDF file, on A4 sheets of
// 3 x 8 and on a label printer's roll (one 62 x 29 mm page per label). Prints a row per layout
// (median, min, max of several runs, peak memory) and, as notes, pages, file size and processor time.
//   bench_labels [runs] [folder to keep the output in]
#include "common.h"
#include "labels/definicoes.h"
#include "labels/folha.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

etiquetas::Definicoes settings(const QString &folder, const QByteArray &ini)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("dorvos.ini")));
    if (!f.open(QIODevice::WriteOnly))
        std::exit(2);
    f.write("[etiquetas]\n" + ini);
    f.close();
    return etiquetas::carregarDefinicoes(folder);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir tmp;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(out);

    QStringList codes;
    for (int i = 1; i <= 10000; ++i)
        codes << QStringLiteral("56%1").arg(i, 11, 10, QLatin1Char('0'));
    const QString shop = QStringLiteral("Loja de demonstração").leftJustified(40);

    const struct {
        const char *operation;
        const char *name;
        QByteArray ini;
    } layouts[] = {
        {"10,000 labels, A4 3x8 PDF", "a4", ""},
        {"10,000 labels, 1 per page", "roll", "pagina=62x29\n"},
    };
    for (const auto &layout : layouts) {
        const etiquetas::Definicoes d = settings(QDir(out).filePath(QString::fromLatin1(layout.name)), layout.ini);
        bench::resetPeak();
        std::vector<double> ms, cpu;
        etiquetas::Resultado r;
        QString path;
        for (int run = 0; run < runs; ++run) {
            path = QDir(out).filePath(QStringLiteral("%1-%2.pdf").arg(QString::fromLatin1(layout.name)).arg(run));
            QElapsedTimer t;
            t.start();
            const double c0 = cpuSeconds();
            r = etiquetas::escrevePdf(path, d, shop, codes);
            ms.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuSeconds() - c0);
        }
        if (r.impressas != codes.size() || !r.recusados.isEmpty()) {
            std::fprintf(stderr, "bench_labels: %lld of %lld labels printed\n", qint64(r.impressas), qint64(codes.size()));
            return 1;
        }
        bench::printRow(layout.operation, "none (offscreen)", bench::summary(ms), bench::statusKb("VmHWM:") / 1024.0, 1);
        std::printf("# labels (%s): %d pages, PDF of %.1f MB, %d runs, processor time median %.3f s; target 10 s\n",
                    layout.name, r.paginas, QFileInfo(path).size() / 1048576.0, runs, bench::median(cpu));
    }
    return 0;
}
