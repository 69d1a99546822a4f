// shelf: process start to a painted shelf of 2,000 works with 500 chapters each, against the same start
// with an empty shelf.
#include "bench_shelf.h"
#include "bench_support.h"

#include "database/data_base.h"
#include "database/favorite_item.h"
#include "platform/data_protection.h"
#include "platform/folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

double start(const QString& library) { return Bench::startProbe({library, QStringLiteral("--shelf")}, 60000).ms; }

// A library whose shelf holds `works` favourites of `chapters` chapters each.
void fill(const QString& folder, int works, int chapters) {
    const Folders::Override folders(folder);
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
    Bench::storeShelf(works, chapters);
    const auto stored = FavoriteManage::list();
    if (int(stored.size()) != works || (works && stored.front().searchItem->chapterList().size() != size_t(chapters)))
        throw std::runtime_error("the benchmark's shelf was not stored");
    DataBaseUtils::setDatabase(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir full, empty;
    fill(full.path(), 2000, 500);
    fill(empty.path(), 0, 0);
    for (int i = 0; i < 2; ++i) start(full.path()), start(empty.path());  // caches warm, versions current
    std::vector<double> fullTimes, emptyTimes;
    for (int i = 0; i < 7; ++i) {
        fullTimes.push_back(start(full.path()));
        emptyTimes.push_back(start(empty.path()));
    }
    const double shelf = Bench::median(fullTimes), bare = Bench::median(emptyTimes);
    return Bench::report("shelf", shelf / bare, 1.5, shelf, bare);
}
