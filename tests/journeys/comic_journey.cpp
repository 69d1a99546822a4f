// Reading a comic of the sample site from the shelf in all three modes, across chapters, and finding the same
// picture after a restart.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/profile.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "page/favorite/favorite_page.h"
#include "page/manga/manga_page.h"
#include "page/manga/manga_page_model.h"
#include "page/manga/manga_view.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/chapter_list_view.h"
#include "widget/navigator.h"
#include "widget/work_list_view.h"

#include <QWheelEvent>
#include <nlohmann/json.hpp>

namespace {

class ComicJourney : public Journey {
protected:
    MangaPage* reader() const { return qobject_cast<MangaPage*>(navigator()->currentPage()); }
    MangaPageModel* model() const { return reader()->model(); }
    MangaView* view() const { return reader()->view(); }
    int chapter() const { return int(model()->work()->durChapterIndex.value_or(-1)); }
    bool pictureShown() const {
        MangaPage* page = reader();
        return page && !page->model()->images().empty() && page->view()->pictureReady(page->model()->currentIndex());
    }
    // The sample's first comic on the shelf, with its rule.
    static const Sample::Comic& shelveComic(SampleSite& site) {
        runTask(SiteRuleManage::update(
            SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-comic")))))));
        const Sample::Comic& comic = Sample::library().comics.at(0);
        runTask(FavoriteManage::update(SearchItem::create({.siteName = QStringLiteral("示例漫画"),
                                                           .siteId = QStringLiteral("sample-comic"),
                                                           .name = comic.title,
                                                           .url = QStringLiteral("/comic/%1").arg(comic.id),
                                                           .siteType = SiteType::comic})));
        return comic;
    }
    void openFromShelf() {
        auto* shelf = _shell->findChild<FavoritePage*>();
        ASSERT_TRUE(waitUntil([&] { return shelf->view()->model()->rowCount() == 1; }));
        const QRect card = shelf->view()->visualRect(shelf->view()->model()->index(0, 0));
        QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {}, card.center());
        ASSERT_TRUE(waitUntil([this] { return pictureShown(); })) << "the reader showed no picture";
    }
    void wheel(int steps) {
        const QPoint at = view()->rect().center();
        QWheelEvent event(at, view()->mapToGlobal(at), {}, QPoint(0, steps * 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view(), &event);
    }
    // The menu comes with a tap in the middle; its mode button opens the choice of modes.
    void chooseMode(const QString& name) {
        ASSERT_TRUE(waitUntil([this] { return !view()->isScrolling(); }));
        click(view(), view()->rect().center());
        ASSERT_TRUE(waitUntil([this] { return model()->showMenu(); }));
        clickText(QStringLiteral("模式"));
        chooseFromMenu(name);
        // The offscreen platform gives the activation back to no window when a popup closes; a desktop does.
        _shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_shell));
        click(view(), view()->rect().center());
        ASSERT_TRUE(waitUntil([this] { return !model()->showMenu(); }));
    }
    void pressUntilChapter(Qt::Key key, int target) {
        for (int i = 0; i < 80 && chapter() < target; ++i) {
            QTest::keyClick(view(), key);
            waitUntil([this] { return pictureShown(); }, 3000);
            QTest::qWait(30);
        }
    }
};

}  // namespace

TEST_F(ComicJourney, ReadsInEveryModeAcrossChaptersAndComesBackToThePicture) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setMangaDirection(0);
    const Sample::Comic& comic = shelveComic(site);
    openFromShelf();
    ASSERT_EQ(int(model()->images().size()), comic.pagesPerChapter);

    // The list: the wheel scrolls through the first chapter, and the second is appended on the way.
    for (int i = 0; i < 400 && chapter() < 1; ++i) {
        wheel(-1);
        QTest::qWait(5);
    }
    ASSERT_EQ(chapter(), 1) << "scrolling did not reach the second chapter";
    EXPECT_GT(int(model()->images().size()), comic.pagesPerChapter);
    ASSERT_TRUE(waitUntil([this] { return pictureShown(); }));

    // Pages left to right: the right key turns on into the third chapter.
    chooseMode(QStringLiteral("左右翻页"));
    EXPECT_EQ(Profile::instance().mangaDirection(), 1);
    pressUntilChapter(Qt::Key_Right, 2);
    ASSERT_EQ(chapter(), 2);
    ASSERT_TRUE(waitUntil([this] { return pictureShown(); }));

    // Pages right to left: the left key reads on, into the fourth chapter.
    chooseMode(QStringLiteral("右左翻页"));
    pressUntilChapter(Qt::Key_Left, 3);
    ASSERT_EQ(chapter(), 3);
    QTest::keyClick(view(), Qt::Key_Left);
    ASSERT_TRUE(waitUntil([this] { return pictureShown(); }));
    const int place = int(model()->work()->durContentIndex.value_or(0));
    EXPECT_EQ(place, 2);
    EXPECT_EQ(model()->pageInfo(), QStringLiteral("第4话 2 \\ %1").arg(comic.pagesPerChapter));

    QTest::keyClick(view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = FavoriteManage::list();
        return !stored.empty() && stored.front().searchItem->durChapterIndex == 3 &&
               stored.front().searchItem->durContentIndex == place;
    }));

    quit();
    launch();
    openFromShelf();
    EXPECT_EQ(chapter(), 3);
    EXPECT_EQ(model()->currentIndex(), place - 1);
    EXPECT_EQ(view()->mode(), 2);
    EXPECT_EQ(view()->shownPage(), place - 1);
    Profile::instance().setMangaDirection(0);
}

// The keys reach the pictures without a click: on opening, and after the chapter sheet closes.
TEST_F(ComicJourney, TheKeyboardTurnsPagesWithoutAClick) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setMangaDirection(1);
    shelveComic(site);
    openFromShelf();
    const auto pressRight = [this] {
        const int before = view()->shownPage();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right);  // to whatever has the keys
        return waitUntil([&] { return view()->shownPage() == before + 1; });
    };
    EXPECT_EQ(QApplication::focusWidget(), view());
    EXPECT_TRUE(pressRight()) << "the first key after opening did nothing";

    reader()->openChapters();
    ChapterSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = _shell->findChild<ChapterSheet*>()) && sheet->isOpen(); }));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return _shell->findChild<ChapterSheet*>() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), view());
    EXPECT_TRUE(pressRight()) << "the first key after the sheet closed did nothing";
    Profile::instance().setMangaDirection(0);
}
