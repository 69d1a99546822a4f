// Backup archives restored into a scratch library, as the backup page restores a file it is given.
#include "exchange/backup.h"
#include "database/data_base.h"
#include "platform/folders.h"

#include "fuzz_support.h"
#include "support/run_task.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    static QTemporaryDir root;
    static const Folders::Override folders(root.path());
    static const bool opened = (runTask(DataBaseUtils::init()), true);
    (void)opened;
    try {
        runTask(Backup::restore(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), false));
    } catch (const BackupError&) {  // what the page reports for a file that is no backup
    }
    return 0;
}
