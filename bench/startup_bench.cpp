// startup: process start to the painted home screen, against a bare Qt window with one Chinese label.
// startup-memory: resident memory at that moment, against the same bare window.
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

struct Run {
    double ms;
    double kilobytes;
};

Run start(const QStringList& arguments) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvi_startup_probe"), arguments);
    probe.waitForReadyRead(30000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QList<QByteArray> line = probe.readLine().trimmed().split(' ');
    probe.waitForFinished(10000);
    return {ms, line.size() == 2 ? line[1].toDouble() : 0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    int failures = 0;
    failures +=
        Bench::report("startup", median(appTimes) / median(bareTimes), 3.0, median(appTimes), median(bareTimes));
    failures += Bench::report("startup-memory", median(appMemory) / median(bareMemory), 3.0, median(appMemory),
                              median(bareMemory), "kB");
    return failures ? 1 : 0;
}
