// EPUB books, read from a file as the import does.
#include "exchange/local_book.h"

#include "fuzz_support.h"

#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    QTemporaryFile file;
    if (!file.open()) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    try {
        (void)LocalBooks::parseEpub(file.fileName());
    } catch (const LocalBookError&) {
    }
    return 0;
}
