// page-turn: turning a page of the novel reader in a book of 5,000 chapters, against a book of 10 chapters;
// the chapters come from the content cache, and each turn is painted.
#include "bench_support.h"

#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/profile.h"
#include "page/novel/novel_controller.h"
#include "page/novel/novel_view.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/run_task.h"

#include <QApplication>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// A local book of `chapters` chapters, each cached as twenty paragraphs.
std::shared_ptr<SearchItem> book(int chapters, const QString& path) {
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("本地书籍"),
                                                                 .siteId = CacheDataItemManage::localBook,
                                                                 .name = QStringLiteral("书"),
                                                                 .url = path,
                                                                 .siteType = 4}));
    auto& list = work->mutableChapters();
    for (int c = 0; c < chapters; ++c) {
        ChapterItem chapter;
        chapter.name = QStringLiteral("第%1章 风起云涌").arg(c + 1);
        chapter.url = QStringLiteral("local_BOOK_URL_%1.txt").arg(c);
        list.push_back(std::move(chapter));
    }
    work->chaptersCount = chapters;
    work->durChapterIndex = 0;
    nlohmann::json paragraphs = nlohmann::json::array();
    for (int p = 0; p < 20; ++p)
        paragraphs.push_back(QStringLiteral("第%1段。晨雾还没散开，他把旧信折好放进袖中，故事便从这里开始。")
                                 .arg(p)
                                 .repeated(3)
                                 .toStdString());
    const QString content = QString::fromStdString(paragraphs.dump());
    // Only the chapters the benchmark reads need their text.
    for (int c = 0; c < std::min(chapters, 10); ++c)
        runTask(CacheDataItemManage::update({CacheDataItemManage::localBook, path, 1, std::int64_t(c), content}));
    return work;
}

// Milliseconds per page turn over the first `turns` pages, each painted, the chapters it crosses loaded.
double perTurn(std::shared_ptr<SearchItem> work, int turns) {
    NovelController controller(SiteRule{}, work);
    NovelView view(&controller);
    view.resize(420, 800);
    view.show();
    runTask(controller.start());
    const auto ready = [&] { return view.pageCount() > 0; };
    while (!ready()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Bench::medianMs(3,
                           [&] {
                               for (int i = 0; i < turns; ++i) {
                                   view.nextPage();
                                   view.repaint();
                                   while (!ready()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                               }
                               view.jumpTo(0);
                               while (!ready()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                           }) /
           turns;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const Folders::Override folders(folder.path());
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
    Profile::instance().setNovelPageSwitch(4);
    const auto small = book(10, QStringLiteral("/books/small.txt"));
    const auto large = book(5000, QStringLiteral("/books/large.txt"));
    perTurn(small, 20);  // warm up fonts and caches
    const double smallMs = perTurn(small, 60);
    const double largeMs = perTurn(large, 60);
    DataBaseUtils::setDatabase(nullptr);
    return Bench::report("page-turn", largeMs / smallMs, 1.5, largeMs, smallMs);
}
