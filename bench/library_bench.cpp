// library-list: listing 2,000 favourites of 500 chapters against 2,000 without chapters.
// restore: restoring their favorite.json against parsing that text with nlohmann alone.
#include "bench_support.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "platform/freed_memory.h"
#include "utils/json.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

constexpr int works = 2000;

// With `chapters` 0 the work gets an empty list and is otherwise the same, so the two libraries
// main() compares differ in their chapters alone. Authors repeat after 97 works: work 100 has the
// same one as work 3.
SearchItem makeWork(int index, int chapters) {
    SearchItem work = SearchItem::create({.siteName = QStringLiteral("示例书站"),
                                          .siteId = QStringLiteral("bench-site"),
                                          .cover = QStringLiteral("https://example.org/cover/%1.jpg").arg(index),
                                          .name = QStringLiteral("长篇小说第%1部").arg(index),
                                          .author = QStringList{QStringLiteral("作者%1").arg(index % 97)},
                                          .description = QStringLiteral("一段不长不短的简介，讲述了一个故事。"),
                                          .url = QStringLiteral("https://example.org/book/%1").arg(index),
                                          .siteType = 4});
    std::vector<ChapterItem> list;
    list.reserve(size_t(chapters));
    for (int c = 0; c < chapters; ++c) {
        ChapterItem chapter;
        chapter.name = QStringLiteral("第%1章 风起云涌").arg(c + 1);
        chapter.url = QStringLiteral("https://example.org/book/%1/%2.html").arg(index).arg(c);
        list.push_back(std::move(chapter));
    }
    work.chapters = ChapterList(std::move(list));
    return work;
}

// Runs a task to its end from ordinary code and returns its value. A small coroutine awaits the
// task, stores the value in `result` and quits the local event loop, which keeps handling events
// until then.
template <class T>
T await(Task<T> task) {
    std::optional<T> result;
    QEventLoop loop;
    // The coroutine gets what it needs as parameters, which its frame holds across suspensions.
    // `out` and `l` point to locals of await(), which doesn't return before the result is there.
    auto run = [](Task<T> inner, std::optional<T>* out, QEventLoop* l) -> Task<> {
        out->emplace(co_await std::move(inner));
        l->quit();
    };
    auto wrapper = run(std::move(task), &result, &loop);
    // A task that finishes at once has already called quit(), which has no effect on a loop that
    // isn't running yet. Calling exec() then would never return, so the loop runs only while the
    // result is still missing.
    if (!result) loop.exec();
    return std::move(*result);
}

// Makes the library in `folder` the current one, which the FavoriteManage calls that follow work
// on. The previous one is unset first, since main() opens the same folders more than once.
void openLibrary(const QString& folder) {
    DataBaseUtils::setDatabase(nullptr);
    DataBaseUtils::setDatabase(
        Store::Database::open(folder, QStringLiteral("korviDB"),
                              {Store::Database::registrar<FavoriteItem>(), Store::Database::registrar<HistoryItem>()}));
}

// Stores all works in a single putAll() and leaves this library as the current one.
void fill(const QString& folder, int chapters) {
    openLibrary(folder);
    std::vector<FavoriteItem> items;
    for (int i = 0; i < works; ++i) items.push_back(FavoriteItem{makeWork(i, chapters)});
    await(FavoriteManage::collection().putAll(std::move(items)));
}

}  // namespace

int main(int argc, char** argv) {
    FreedMemory::boundLargeBlocks();  // as the program sets it at its start
    QCoreApplication app(argc, argv);
    DataProtection::setKeyringEnabled(false);
    QTemporaryDir scratch;
    const Folders::Override folders(scratch.path());
    const QString empty = scratch.filePath(QStringLiteral("empty"));
    const QString full = scratch.filePath(QStringLiteral("full"));
    fill(empty, 0);
    fill(full, 500);

    // Opens the library before the clock starts and takes the median of nine listings, so that a
    // slow first one doesn't decide the result. A list of the wrong length aborts the benchmark
    // instead of giving a time for less work.
    const auto listTime = [](const QString& folder) {
        openLibrary(folder);
        return Bench::medianMs(9, [] {
            const auto list = FavoriteManage::list();
            if (list.size() != size_t(works)) std::abort();
        });
    };
    const double withChapters = listTime(full);
    const double without = listTime(empty);

    // The last listing left the empty library open. Without switching back, the text would hold
    // works without chapters and both timings below would be for a far smaller file.
    openLibrary(full);
    const std::string text = JsonText::dump(FavoriteManage::backup());
    // The baseline is parsing alone, of the very text that is restored below, with the order of
    // keys kept.
    const double parse = Bench::medianMs(3, [&] {
        const auto value = nlohmann::ordered_json::parse(text);
        if (value.size() != size_t(works)) std::abort();
    });
    int round = 0;
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Before each run the untimed second function opens a new folder, restore0 to restore2, so
    // each restore writes into an empty library and not over the works of the run before.
    const double restore = Bench::medianMs(
        3,
        [&] {
            if (await(FavoriteManage::restore(bytes)) != works) std::abort();
        },
        [&] { openLibrary(scratch.filePath(QStringLiteral("restore%1").arg(round++))); });
    DataBaseUtils::setDatabase(nullptr);

    int failures = 0;
    // Listing may take one and a half times as long with chapters as without, and restoring twice
    // as long as parsing.
    failures += Bench::report("library-list", withChapters / without, 1.5, withChapters, without);
    failures += Bench::report("restore", restore / parse, 2.0, restore, parse);
    return failures ? 1 : 0;
}
