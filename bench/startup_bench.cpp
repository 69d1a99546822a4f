// startup: process start to the painted home screen, against a bare Qt window with one Chinese label.
// startup-memory: resident memory at that moment, against the same bare window.
#include "bench_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <vector>

namespace {

struct Run {
    double ms;
    double kilobytes;
};

// The probe prints "painted <resident KiB>" once the window is painted.
Run start(const QStringList& arguments) {
    const Bench::ProbeRun run = Bench::startProbe(arguments, 30000);
    const QList<QByteArray> line = run.line.split(' ');
    return {run.ms, line.size() == 2 ? line[1].toDouble() : 0};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir library;  // one library for every start, as a user has
    std::vector<double> appTimes, bareTimes, appMemory, bareMemory;
    for (int i = 0; i < 3; ++i) start({library.path()});  // the library reaches its current version
    start({QStringLiteral("--bare")});
    for (int i = 0; i < 9; ++i) {
        const Run korvi = start({library.path()});
        const Run bare = start({QStringLiteral("--bare")});
        appTimes.push_back(korvi.ms);
        bareTimes.push_back(bare.ms);
        appMemory.push_back(korvi.kilobytes);
        bareMemory.push_back(bare.kilobytes);
    }
    const double korvi = Bench::median(appTimes), bare = Bench::median(bareTimes);
    const double appKb = Bench::median(appMemory), bareKb = Bench::median(bareMemory);
    int failures = Bench::report("startup", korvi / bare, 2.0, korvi, bare);
    failures += Bench::report("startup-memory", appKb / bareKb, 3.0, appKb, bareKb, "kB");
    return failures ? 1 : 0;
}
