// Restores one archive into a library, for a test that kills it at any moment.
//   restore_crash_writer <root folder> <archive>
// prints "ready" once the library is open, then "restored <microseconds>" once the restore has ended, and
// waits to be killed.
#include "exchange/backup.h"

#include "database/data_base.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    DataProtection::setKeyringEnabled(false);
    const Folders::Override folders(QString::fromLocal8Bit(argv[1]));
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 3;
    const QByteArray zip = file.readAll();
    runTask(DataBaseUtils::init());
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    runTask(Backup::restore(zip, false), 120000);
    std::printf("restored %lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
