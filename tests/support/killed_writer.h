// Runs a writer process and kills it in mid-work, for the tests of what a crash leaves behind.
#pragma once
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

// All a killed writer printed, or why the run does not count: it did not start, or it ended by itself.
struct KilledWriter {
    QByteArray output;
    QString fault;
};

// Starts `program`, waits until it has printed `lines` lines (five seconds at most), lets `extraMicroseconds`
// pass and kills it.
inline KilledWriter killWriter(const QString& program, const QStringList& arguments, int lines, int extraMicroseconds) {
    QProcess writer;
    writer.start(program, arguments);
    if (!writer.waitForStarted(5000)) return {{}, program + QStringLiteral(" did not start")};
    KilledWriter run;
    QElapsedTimer waited;
    waited.start();
    while (run.output.count('\n') < lines && writer.state() == QProcess::Running && waited.elapsed() < 5000) {
        writer.waitForReadyRead(50);
        run.output += writer.readAllStandardOutput();
    }
    QThread::usleep(extraMicroseconds);
    writer.kill();
    if (!writer.waitForFinished(5000))
        run.fault = QStringLiteral("the writer outlived its kill");
    else if (writer.exitStatus() != QProcess::CrashExit)
        run.fault = QStringLiteral("the writer ended by itself: ") + QString::fromUtf8(writer.readAllStandardError());
    run.output += writer.readAllStandardOutput();
    return run;
}
