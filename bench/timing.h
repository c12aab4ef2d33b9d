#pragma once

// What the screen and model benchmarks share: percentiles of timed runs,
// the calling thread's own CPU, the machine's load beside each figure.

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

namespace doduvadiv::bench {

// The first run is kept apart: it is the one a user meets.
struct Figures {
    double first, p50, p95, p99, max;
};

inline Figures figures(std::vector<double> ms) {
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    auto at = [&](int pct) { return ms[std::min(ms.size() - 1, ms.size() * size_t(pct) / 100)]; };
    return {first, ms[ms.size() / 2], at(95), at(99), ms.back()};
}

// CPU time the calling thread has used, in ms.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall-clock ms of one call.
inline double timed(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

inline void print(const char *name, const Figures &f) {
    std::printf("  %-46s first %8.2f  p50 %8.2f  p95 %8.2f  p99 %8.2f ms\n", name, f.first, f.p50, f.p95, f.p99);
}

// The word printed beside every goal; a missed goal is a verdict, not a failure of the program.
inline const char *met(bool ok) { return ok ? "met" : "NOT met"; }

inline void verdict(bool ok, const char *goal) {
    std::printf("  goal %s: %s\n\n", goal, met(ok));
    std::fflush(stdout);
}

// The 1, 5 and 15 minute load averages, printed beside figures taken on a shared machine.
inline QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

inline double residentMB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 1, 1).toDouble() * double(sysconf(_SC_PAGESIZE)) /
           1e6;
}

} // namespace doduvadiv::bench
