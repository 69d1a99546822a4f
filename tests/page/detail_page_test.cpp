// The detail, history, group and feed pages: the chapter drawer of a long list, roads, and pages closed while
// their requests are still out.
#include "page/detail/detail_page.h"
#include "page/detail/detail_chapter_drawer.h"
#include "page/detail/detail_controller.h"
#include "page/detail/manage_group_page.h"
#include "page/feed/rss_page.h"
#include "page/history/history_page.h"
#include "utils/clock.h"
#include "widget/chapter_list_view.h"

#include "library_fixture.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>

namespace {

// Builds works that look fully loaded, so the pages show the chapters a test made up and not those
// of the sample site.
class Pages : public SampleLibrary {
protected:
    // A work the sample novel rule knows, with everything the detail request would bring.
    static std::shared_ptr<SearchItem> loadedWork(int chapters, int roads = 0) {
        auto work = shared(SearchItem::create({.siteId = QStringLiteral("sample-novel"),
                                               .cover = QStringLiteral("/img/none.png"),
                                               .name = QStringLiteral("长篇"),
                                               .author = QStringList{QStringLiteral("某人")},
                                               .description = QStringLiteral("简介"),
                                               .tags = QStringList{QStringLiteral("玄幻")},
                                               .url = QStringLiteral("/novel/book/1"),
                                               .siteType = 4}));
        std::vector<ChapterItem> list(static_cast<size_t>(chapters));
        for (int i = 0; i < chapters; ++i) {
            list[size_t(i)].name = QStringLiteral("第%1章").arg(i + 1);
            if (roads) {
                // Integer division cuts the list into blocks of nearly equal size: with 15
                // chapters and 2 roads, index 7 gives 14 / 15 = 0 and index 8 gives 16 / 15 = 1.
                // With roads at 0 these fields stay unset.
                list[size_t(i)].roadIndex = i * roads / chapters;
                list[size_t(i)].roadName = QStringLiteral("线路%1").arg(i * roads / chapters + 1);
                list[size_t(i)].maxRoadCount = roads;
            }
        }
        work->chapters = ChapterList(std::move(list));
        work->chaptersCount = chapters;
        // A fresh time together with a non-empty list keeps the twelve-hour reload from being due;
        // otherwise the made-up chapters could be replaced.
        work->updateTime = Clock::nowMs();
        work->durChapterIndex = chapters / 2;
        return work;
    }
};

TEST_F(Pages, ADrawerOfFiftyThousandChaptersIsAModelAndOpensAtOnce) {
    auto* page = new DetailPage(loadedWork(50'000));
    page->resize(420, 800);
    page->show();
    // Loading has to end before the timer starts, so that the measured time belongs to the drawer
    // alone.
    ASSERT_TRUE(waitUntil([&] { return !page->controller()->loading(); }));
    QElapsedTimer timer;
    timer.start();
    page->openDrawer();
    // Pending events are handled inside the measured span, so layout and scrolling that follow
    // openDrawer count towards the limit.
    settleEvents();
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(page->drawer());
    QListView* list = page->drawer()->chapters()->list();
    EXPECT_EQ(list->model()->rowCount(), 50'000);
    EXPECT_LT(elapsed, 500) << "ms to open the drawer";
    // The current chapter is in view.
    const QModelIndex current = list->model()->index(25'000, 0);
    // loadedWork puts the place in the middle, 50'000 / 2 = 25'000. The rectangle of a row
    // scrolled out of sight lies outside the viewport, so an overlap shows that the list has
    // scrolled to it.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(current)));
    delete page;
}

TEST_F(Pages, TheDrawerShowsTheRoadOfTheCurrentChapterNumberedWithinIt) {
    auto work = loadedWork(15, 0);
    // The roads are set by hand, ten chapters and then five, before the page is built and reads
    // them.
    std::vector<ChapterItem>& chapters = work->mutableChapters();
    for (int i = 0; i < 15; ++i) {
        chapters[size_t(i)].roadIndex = i < 10 ? 0 : 1;
        chapters[size_t(i)].roadName = i < 10 ? QStringLiteral("甲") : QStringLiteral("乙");
        chapters[size_t(i)].maxRoadCount = 2;
    }
    work->durChapterIndex = 12;
    auto* page = new DetailPage(work);
    page->resize(1280, 800);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !page->controller()->loading(); }));
    page->openDrawer();
    settleEvents();
    DetailChapterDrawer* drawer = page->drawer();
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->roads()->count(), 2);
    EXPECT_EQ(drawer->roads()->itemText(1), QStringLiteral("乙(5)"));
    EXPECT_EQ(drawer->roads()->currentIndex(), 1);
    ChapterListModel* model = drawer->chapters()->model();
    EXPECT_EQ(model->rowCount(), 5);
    // Row 2 of the second road is index 10 + 2 = 12 in the whole list. The number in front counts
    // within the road, giving 3, while the chapter keeps its own name.
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("3 - 第13章"));
    EXPECT_TRUE(model->index(2, 0).data(ChapterListModel::CurrentRole).toBool());
    // QComboBox sends activated when the user picks an entry, and not when code calls
    // setCurrentIndex, so the signal is emitted here to stand for a click.
    Q_EMIT drawer->roads()->activated(0);
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_EQ(work->durChapterIndex, 12);
    delete page;
}

TEST_F(Pages, EveryPageClosedWhileItsRequestIsOutLeavesNoFault) {
    site->setDelayMs(300);
    SearchItem fresh = found(QStringLiteral("sample-novel"), Sample::library().books.at(1).title);
    SearchItem feed = found(QStringLiteral("sample-feed"), QStringLiteral("札记"));
    // Factories and not finished pages, so that each page is created, shown and deleted before the
    // next one exists.
    const std::function<QWidget*()> makers[] = {
        [&] { return new DetailPage(shared(fresh)); },
        [&] { return new RSSPage(rule(QStringLiteral("sample-feed")), shared(feed)); },
        [] { return new HistoryPage; },
        [] { return new ManageGroupPage; },
    };
    for (const auto& make : makers) {
        QWidget* page = make();
        page->resize(420, 800);
        page->show();
        // Lets the shown page start its requests; with answers held back for 300 ms, the page is
        // then deleted ahead of them.
        settleEvents();
        delete page;
    }
    // The answers arrive after their pages went.
    QElapsedTimer timer;
    timer.start();
    // The result is ignored on purpose: the call keeps the event loop running for 900 ms, three
    // times the delay, so that late answers are delivered. A plain sleep would leave them
    // unhandled.
    waitUntil([&] { return timer.elapsed() > 900; }, 2000);
    // Reaching this line is the result: an answer that used a deleted page would show as a crash
    // or a memory checker's report.
    SUCCEED();
}

}  // namespace
