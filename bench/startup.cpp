// Start-up as the cashier waits for it: from starting the process to the counter ready for a card
// code (window on screen and active, focus in CódCartão, the prompt on the clipboard), against a
// minimal Qt program that shows one line edit, alternately in the same run.
//
//   bench_startup --dorvos PROGRAM --minimal PROGRAM [--runs N] [--label NAME]
//
// Needs a display (bench/run starts Xvfb). Each program prints its ready time through the probe
// of startup/readyprobe.h (DORVOS_READY_PROBE) and ends; the clock is the same steady clock here.
// Prints one line per program: operation, engine, median, min, max, peak RSS.
#include "common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    double ms;
    double rssMb;
};

// Starts the program once and returns the time until it reported ready.
Sample once(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DORVOS_READY_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now().time_since_epoch();
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "%s did not report ready\n", qPrintable(program));
        std::exit(1);
    }
    const QList<QByteArray> words = p.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words[0] != "ready") {
        std::fprintf(stderr, "%s: unexpected output\n", qPrintable(program));
        std::exit(1);
    }
    const long long readyNs = words[1].toLongLong();
    return {double(readyNs - std::chrono::nanoseconds(start).count()) / 1e6, words[2].toDouble() / 1024.0};
}

std::vector<double> times(const std::vector<Sample> &s)
{
    std::vector<double> ms;
    for (const Sample &x : s)
        ms.push_back(x.ms);
    return ms;
}

// The times' row; the memory is the largest of the runs.
void print(const char *operation, const QByteArray &engine, const std::vector<Sample> &s)
{
    double rss = 0;
    for (const Sample &x : s)
        rss = std::max(rss, x.rssMb);
    bench::printRow(operation, engine.constData(), bench::summary(times(s)), rss);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dorvos, minimal, label = QStringLiteral("none (Xvfb)");
    int runs = 21;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--dorvos"))
            dorvos = QFileInfo(args[i + 1]).absoluteFilePath();
        else if (args[i] == QLatin1String("--minimal"))
            minimal = QFileInfo(args[i + 1]).absoluteFilePath();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--label"))
            label = args[i + 1];
    }
    if (dorvos.isEmpty() || minimal.isEmpty()) {
        std::fprintf(stderr, "usage: bench_startup --dorvos PROGRAM --minimal PROGRAM [--runs N] [--label NAME]\n");
        return 2;
    }

    // A start folder as the shop has it; start-up reads dorvos.txt and dorvos.ini, not the database.
    QTemporaryDir folder;
    QFile txt(folder.filePath(QStringLiteral("dorvos.txt")));
    QFile ini(folder.filePath(QStringLiteral("dorvos.ini")));
    if (!txt.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly))
        return 1;
    txt.write("\"" + QDir::toNativeSeparators(folder.filePath(QStringLiteral("dorvos.dat"))).toLocal8Bit() + "\"\r\n");
    ini.write("[troca]\nficheiro=" + folder.filePath(QStringLiteral("INFDORVO.TMP")).toUtf8() + "\n");
    txt.close();
    ini.close();

    // Warm-up: libraries and fonts into the page cache for both, as on a till used all day.
    for (int i = 0; i < 2; ++i) {
        once(minimal, {}, folder.path());
        once(dorvos, {QStringLiteral("150")}, folder.path());
    }
    std::vector<Sample> m, d;
    for (int i = 0; i < runs; ++i) {
        m.push_back(once(minimal, {}, folder.path()));
        d.push_back(once(dorvos, {QStringLiteral("150")}, folder.path()));
    }
    const QByteArray e = label.toLatin1();
    print("start-up, minimal line edit", e, m);
    print("start-up, counter ready", e, d);
    const double ratio = bench::median(times(d)) / bench::median(times(m));
    std::printf("# start-up: %d runs each, alternated; the counter takes %.2f times the minimal program (target: at "
                "most 2): %s\n",
                runs, ratio, ratio <= 2.0 ? "met" : "NOT met");
    return 0;
}
