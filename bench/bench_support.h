// Shared by the benchmarks: medians of repeated runs, and the one line each prints.
#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace Bench {

// Median wall time of `runs` calls, in milliseconds; `prepare` runs before each, untimed.
inline double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// This process's resident set size in KiB, as the kernel counts it; 0 where it cannot be read.
inline long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Prints "name ratio target ok|short" and returns the exit code: 0 when the ratio is within the target.
inline int report(const char* name, double ratio, double target, double measured, double baseline,
                  const char* unit = "ms") {
    const bool ok = ratio <= target;
    std::printf("%s %.3f %g %s\n", name, ratio, target, ok ? "ok" : "short");
    std::fprintf(stderr, "%s: %.2f %s against %.2f %s\n", name, measured, unit, baseline, unit);
    return ok ? 0 : 1;
}

}  // namespace Bench
