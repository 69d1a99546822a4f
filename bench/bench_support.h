// Shared by the benchmarks: medians of repeated runs, event-loop pauses, the start-up probe, and the one line
// each prints.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace Bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    return median(std::move(times));
}

// The event loop's longest pause while it is watched: the longest gap between ticks of a short timer.
class LongestPause {
public:
    explicit LongestPause(int tickMs) {
        _ticker.setInterval(tickMs);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _beat.start();
        _ticker.start();
    }
    void stop() {
        tick();
        _ticker.stop();
    }
    double longestMs() const { return _longest; }

private:
    void tick() { _longest = std::max(_longest, double(_beat.restart())); }

    QTimer _ticker;
    QElapsedTimer _beat;
    double _longest = 0;
};

// One start of korvi_startup_probe, offscreen: milliseconds until its first line, and that line.
struct ProbeRun {
    double ms;
    QByteArray line;
};

inline ProbeRun startProbe(const QStringList& arguments, int timeoutMs) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvi_startup_probe"), arguments);
    probe.waitForReadyRead(timeoutMs);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QByteArray line = probe.readLine().trimmed();
    probe.waitForFinished(10000);
    return {ms, line};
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
