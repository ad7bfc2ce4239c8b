#pragma once
// What every benchmark shares: the summary of a series of timings, the memory readers, and the one
// row format they all print (bench/run parses it into the table: keep it as it is).
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

struct Series {
    double median, min, max;
};

// Of an even count of values the median is the upper of the two middle ones, or with Mean their mean.
enum class EvenMedian { Upper, Mean };

inline Series summary(std::vector<double> v, EvenMedian even = EvenMedian::Upper)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = even == EvenMedian::Mean && n % 2 == 0 ? (v[n / 2 - 1] + v[n / 2]) / 2 : v[n / 2];
    return {median, v.front(), v.back()};
}

inline double median(std::vector<double> v, EvenMedian even = EvenMedian::Upper)
{
    return summary(std::move(v), even).median;
}

// Peak resident memory of this process since it started.
inline double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A field of /proc/self/status in kB: VmRSS (now) or VmHWM (peak since the last resetPeak).
inline long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak (VmHWM) again from the current size, so that it measures what follows. Memory
// freed earlier but kept by the allocator (SQLite's page cache is many small blocks) is given back
// first, so that it is not counted in the next step's peak.
inline void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The high-water mark of resident memory since the last resetPeak, in MB.
inline double peakSinceResetMb() { return double(statusKb("VmHWM")) / 1024.0; }

inline double elapsedMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs work() reps times: the timings, and the peak memory of the process while they ran (VmHWM
// after a reset, so it is this series' own).
struct Measured {
    Series times;
    double peakMb;
};

template <class Work>
Measured measure(int reps, Work &&work)
{
    std::vector<double> ms;
    resetPeak();
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(elapsedMs(t));
    }
    return {summary(ms), peakSinceResetMb()};
}

// One row: operation (at most 28 characters), engine, the times in ms with `decimals` places, peak memory.
inline void printRow(const char *operation, const char *engine, const Series &s, double peakMb, int decimals = 3)
{
    std::printf("%-28s %-18s median %7.*f ms  min %7.*f ms  max %8.*f ms  peak RSS %6.1f MB\n", operation, engine,
                decimals, s.median, decimals, s.min, decimals, s.max, peakMb);
    std::fflush(stdout);
}

} // namespace bench
