// The shelf on the sample site: the update check marks a work with new chapters, and the mark and the new
// chapters are still there after a restart.
#include "journey.h"

#include "companion/rust_lib.h"
#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "page/favorite/favorite_controller.h"
#include "page/favorite/favorite_page.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <nlohmann/json.hpp>

namespace {

class ShelfJourney : public Journey {
protected:
    FavoritePage* shelf() const { return _shell ? _shell->findChild<FavoritePage*>() : nullptr; }
    // The card texts of the shelf as it shows them now.
    WorkCardText card(int row) const {
        auto* model = shelf()->view()->model();
        return model->index(row, 0).data(WorkListModel::TextRole).value<WorkCardText>();
    }
};

}  // namespace

TEST_F(ShelfJourney, AnUpdateCheckMarksNewChaptersThatARestartKeeps) {
    SampleSite site;
    site.start();
    launch();
    runTask(SiteRuleManage::update(
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
    const Sample::Book& book = Sample::library().books.at(3);
    SearchItem work = SearchItem::create({.siteName = QStringLiteral("示例书屋"),
                                          .siteId = QStringLiteral("sample-novel"),
                                          .name = book.title,
                                          .url = QStringLiteral("/novel/book/%1").arg(book.id),
                                          .siteType = SiteType::novel});
    work.mutableChapters().resize(3);  // read when the book had three chapters
    work.chaptersCount = 3;
    runTask(FavoriteManage::update(work));
    ASSERT_TRUE(waitUntil([this] { return shelf() && shelf()->view()->model()->rowCount() == 1; }));
    EXPECT_FALSE(card(0).updateFlag);

    ASSERT_TRUE(RustLib::instance().isInitialised());
    click(find<QWidget>(QStringLiteral("检查更新")));
    ASSERT_TRUE(waitUntil([this] { return card(0).updateFlag; })) << "no update mark";
    EXPECT_EQ(card(0).latestChapter, Sample::chapterTitle(book.id, book.chapters));

    quit();
    launch();
    ASSERT_TRUE(waitUntil([this] { return shelf() && shelf()->view()->model()->rowCount() == 1; }));
    EXPECT_TRUE(card(0).updateFlag);
    EXPECT_EQ(FavoriteManage::list().front().searchItem->chaptersCount, book.chapters);
}

// A work with two roads of the same three episodes counts the episodes of its road, as the detail page does.
TEST_F(ShelfJourney, AWorkWithTwoRoadsCountsTheEpisodesOfItsRoad) {
    launch();
    SearchItem work = SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                          .siteId = QStringLiteral("sample-video"),
                                          .name = QStringLiteral("两条线路的剧"),
                                          .url = QStringLiteral("/video/show/1"),
                                          .siteType = SiteType::video});
    for (const std::int64_t road : {0, 1})
        for (int episode = 1; episode <= 3; ++episode)
            work.mutableChapters().push_back(ChapterItem{.name = QStringLiteral("第%1集").arg(episode),
                                                         .roadName = QStringLiteral("线路%1").arg(road + 1),
                                                         .roadIndex = road,
                                                         .maxRoadCount = 2});
    work.chaptersCount = 6;
    work.durChapterIndex = 4;  // the second episode of the second road
    work.lastReadTime = 1;
    runTask(FavoriteManage::update(work));
    ASSERT_TRUE(waitUntil([this] { return shelf() && shelf()->view()->model()->rowCount() == 1; }));
    EXPECT_EQ(card(0).progress, QStringLiteral("2集/3集"));
}
