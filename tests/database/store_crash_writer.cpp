// Writes content cache records one transaction after another, announcing each commit, until it is killed.
//   store_crash_writer FOLDER FIRST COUNT
#include "crash_records.h"

#include "database/data_base.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

namespace {

// Handles its own exceptions because main drops the returned task; either outcome reaches the
// process's exit code through exit.
Task<> writeAll(std::int64_t first, std::int64_t count) {
    try {
        // The range is half open: first 5 and count 3 write records 5, 6 and 7.
        for (std::int64_t index = first; index < first + count; ++index) {
            co_await CacheDataItemManage::update(crashRecord(index));
            // Printed only after the awaited update returns, so a line never runs ahead of its
            // record.
            std::printf("committed %lld\n", static_cast<long long>(index));
            // Output to a pipe is buffered, and a kill would discard lines still held in the
            // process.
            std::fflush(stdout);
        }
        QCoreApplication::exit(0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool firstOk = false;
    bool countOk = false;
    // The program name counts as an argument, hence 4; any other number leaves both flags false
    // and ends in the usage message.
    const std::int64_t first = args.size() == 4 ? args[2].toLongLong(&firstOk) : 0;
    const std::int64_t count = args.size() == 4 ? args[3].toLongLong(&countOk) : 0;
    if (!firstOk || !countOk || first < 0 || count < 1) {
        std::fprintf(stderr, "usage: store_crash_writer FOLDER FIRST COUNT\n");
        return 2;
    }
    try {
        DataBaseUtils::setDatabase(
            Store::Database::open(args[1], QStringLiteral("korviDB"), {Store::Database::registrar<CacheDataItem>()}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot open: %s\n", error.what());
        return 1;
    }
    writeAll(first, count);
    return QCoreApplication::exec();
}
