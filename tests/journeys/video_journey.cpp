// Watching a video of the sample site with the real media library: frames appear, the arrow key seeks, the speed
// and the road change, the next episode follows the last, and the place comes back after a restart; failures end
// in their message with the page still usable; leaving in mid-load and quitting while playing are clean.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "media/player_instance.h"
#include "page/favorite/favorite_page.h"
#include "page/video/episode_list.h"
#include "page/video/video_controls.h"
#include "page/video/video_player_model.h"
#include "page/video/video_player_page.h"
#include "page/video/video_player_view.h"
#include "page/video/video_surface.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/status_view.h"
#include "widget/work_list_view.h"

#include <nlohmann/json.hpp>

namespace {

// The fixture runs the sample site in the test process and drives the shell with mouse and key
// events, so a test takes the path from a card on the shelf through the site's rule to the painted
// frame. A test calls launch() first, then storeRule(), and only then opens a video, since both
// the shelf and the page it opens belong to the launched shell. Loading and playback run on their
// own time, so each step is followed by a bounded wait on what the page, its model or the stored
// list shows. The accessors look up the current page on every call, which lets the same helpers
// work after a page change or a restart.
class VideoJourney : public Journey {
protected:
    void SetUp() override {
        // Set before a test can launch the shell, so that the players it opens later already find
        // this output chosen.
        PlayerInstance::setAudioOutput(QStringLiteral("null"));
        site.start();
    }
    // Null whenever the current page is not a video page, for example before a push has finished
    // or after Escape. model(), surface() and episode() follow this pointer unchecked, so wait for
    // the page before calling them.
    VideoPlayerPage* page() const { return qobject_cast<VideoPlayerPage*>(navigator()->currentPage()); }
    VideoPlayerModel* model() const { return page()->model(); }
    VideoSurface* surface() const { return page()->player()->surface(); }
    std::int64_t episode() const { return model()->currentIndex(); }
    // A painted frame may still be black, so a painted count alone is not enough: some sampled
    // pixel must be brighter than grey 40 of 255. Every ninth pixel of every ninth row is read,
    // which for a 160x90 frame makes 18 x 10 = 180 reads instead of 14400. An empty image skips
    // both loops and counts as not shown.
    bool pictureShown() const {
        VideoPlayerPage* shown = page();
        if (!shown || shown->player()->surface()->framesPainted() == 0) return false;
        const QImage& frame = shown->player()->surface()->frame();
        for (int y = 0; y < frame.height(); y += 9)
            for (int x = 0; x < frame.width(); x += 9)
                if (qGray(frame.pixel(x, y)) > 40) return true;
        return false;
    }
    // The stored works name their site by the id "sample-video", so this rule has to be in the
    // database before one of them is opened.
    void storeRule() {
        runTask(SiteRuleManage::update(
            SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-video")))))));
    }
    // Works only with exactly one work on the shelf, as it waits for one row and clicks row 0. The
    // assertions return from this helper alone; the calling test carries on after a failure here.
    void openFromShelf() {
        auto* shelf = _shell->findChild<FavoritePage*>();
        ASSERT_TRUE(waitUntil([&] { return shelf->view()->model()->rowCount() == 1; }));
        // visualRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the view itself.
        const QRect card = shelf->view()->visualRect(shelf->view()->model()->index(0, 0));
        QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {}, card.center());
        ASSERT_TRUE(waitUntil([this] { return pictureShown(); }, 20000)) << "no frame was painted";
    }

    // Held by the fixture and not by the shell, so the site keeps serving through quit() and a
    // second launch() in one test.
    SampleSite site;
};

}  // namespace

TEST_F(VideoJourney, PlaysSeeksChangesSpeedAndRoadGoesOnAndComesBackAfterARestart) {
    launch();
    storeRule();
    const Sample::Show& video = Sample::library().videos.at(0);
    runTask(FavoriteManage::update(SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                                       .siteId = QStringLiteral("sample-video"),
                                                       .name = video.title,
                                                       .url = QStringLiteral("/video/%1").arg(video.id),
                                                       .siteType = SiteType::video})));
    openFromShelf();
    ASSERT_EQ(model()->roads().size(), 2u);
    EXPECT_EQ(model()->roadLabel(), QStringLiteral("线路一"));
    EXPECT_EQ(model()->videoTitle(), video.title + QStringLiteral(" - ") + Sample::episodeTitle(1));

    // A mouse move brings the controls; the right arrow seeks ten seconds on.
    QTest::mouseMove(surface(), surface()->rect().center());
    // The controls must be up before the speed button is looked for and clicked further down.
    ASSERT_TRUE(waitUntil([this] { return model()->showController(); }));
    EXPECT_TRUE(page()->player()->controls()->isVisible());
    page()->player()->setFocus();
    QTest::keyClick(page()->player(), Qt::Key_Right);
    // Positions are in milliseconds. The video plays on during the wait, so the test asks for at
    // least 10000 and not for an exact value.
    ASSERT_TRUE(waitUntil([this] { return model()->position() >= 10000; }));

    // The speed panel: 1.5 is taken, and the tip says so.
    click(find<MediaButton>(QStringLiteral("倍速")));
    ASSERT_TRUE(model()->showSpeed());
    click(page()->player()->speedPanel(), page()->player()->speedEntryRect(4).center());
    EXPECT_FALSE(model()->showSpeed());
    // The speed is read in two places, the static setting and the running player, because a change
    // to one would not prove a change to the other.
    EXPECT_DOUBLE_EQ(VideoPlayerModel::videoSpeed(), 1.5);
    EXPECT_DOUBLE_EQ(model()->player()->speed(), 1.5);
    EXPECT_EQ(model()->tipsText(), QStringLiteral("倍速1.5"));

    // The second road plays the same episode from its stream.
    page()->openRoadMenu();
    chooseFromMenu(QStringLiteral("线路二 (%1)").arg(video.episodes));
    _shell->activateWindow();
    // Episodes are numbered through both roads in one list. With three episodes to a road, the
    // first road holds 0 to 2, so the first episode of the second road is 3 and the one after it
    // 4.
    ASSERT_TRUE(waitUntil([&] { return episode() == video.episodes && pictureShown(); }, 20000));
    EXPECT_TRUE(model()->playUrl()->endsWith(QStringLiteral("/media/hls/index.m3u8")));
    EXPECT_EQ(model()->roadLabel(), QStringLiteral("线路二"));

    // Near the end the next episode follows by itself.
    model()->seekTo(model()->maxLength() - 1000);
    ASSERT_TRUE(waitUntil([&] { return episode() == video.episodes + 1 && pictureShown(); }, 20000));
    EXPECT_EQ(model()->videoTitle(), video.title + QStringLiteral(" - ") + Sample::episodeTitle(2));

    // Leaving keeps the place; after a restart the episode comes back there.
    model()->seekTo(8000);
    // The seek has to arrive before Escape, since the place that is kept is the position at the
    // moment of leaving.
    ASSERT_TRUE(waitUntil([this] { return model()->position() >= 8000; }));
    QTest::keyClick(page()->player(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    // The route can change before the place is written, so the stored list is polled. A work
    // without a stored position counts as 0 and keeps the wait going.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = FavoriteManage::list();
        return !stored.empty() && stored.front().searchItem->durChapterIndex == video.episodes + 1 &&
               stored.front().searchItem->durContentIndex.value_or(0) >= 8000;
    }));
    quit();
    launch();
    openFromShelf();
    EXPECT_EQ(episode(), video.episodes + 1);
    // Half a second of slack below the 8000 that was stored, as playback may resume slightly
    // before the exact place.
    EXPECT_GE(model()->position(), 7500);
    EXPECT_EQ(model()->roadLabel(), QStringLiteral("线路二"));
    quit();  // while playing
}

TEST_F(VideoJourney, AnAddressThatIsGoneAndAFileThatIsNoMediaEndInTheirMessage) {
    launch();
    storeRule();
    // The chapters are set by hand, so the page starts on the first of them, whose address is
    // gone, with the other two within reach in the strip.
    std::vector<ChapterItem> chapters;
    for (const auto& [name, path] : {std::pair{QStringLiteral("失效"), QStringLiteral("/video/1/play/8/1")},
                                     {QStringLiteral("坏文件"), QStringLiteral("/video/1/play/9/1")},
                                     {QStringLiteral("正片"), QStringLiteral("/video/1/play/0/1")}})
        chapters.push_back({.name = name, .url = path});
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                                                 .siteId = QStringLiteral("sample-video"),
                                                                 .name = QStringLiteral("坏片"),
                                                                 .url = QStringLiteral("/video/1"),
                                                                 .siteType = SiteType::video}));
    work->chapters = ChapterList(chapters);
    const SiteRule rule = *runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-video")));
    navigator()->push(QStringLiteral("/video"), RouteArguments::ofWork(rule, work));
    // The loading state has three values: empty after a failure, false once the video plays, and
    // true in between. Waiting for the empty state together with the text tells a finished failure
    // from a message shown on the way. The page is tested first because the push may not have
    // brought it up yet.
    const auto failedWith = [this](const QString& start) {
        return waitUntil(
            [&] {
                return page() && !model()->isLoading().has_value() &&
                       model()->loadingInfo().join(u'\n').contains(start);
            },
            20000);
    };
    ASSERT_TRUE(failedWith(QStringLiteral("播放失败: 无法打开地址")))
        << model()->loadingInfo().join(u'\n').toStdString();
    EXPECT_TRUE(page()->player()->loadingText()->isVisible());
    EXPECT_FALSE(page()->player()->spinner()->isVisible());

    // The strip still plays: the file that is no media, then the real one.
    EpisodeListView* strip = page()->strip();
    click(strip->viewport(), strip->visualRect(strip->model()->index(1, 0)).center());
    ASSERT_TRUE(waitUntil([this] { return episode() == 1; }));
    ASSERT_TRUE(failedWith(QStringLiteral("播放失败: 无法识别的媒体格式")));
    click(strip->viewport(), strip->visualRect(strip->model()->index(2, 0)).center());
    // An empty optional is not equal to false, so the failed state left by the previous episode
    // cannot satisfy this wait.
    ASSERT_TRUE(waitUntil([this] { return pictureShown() && model()->isLoading() == false; }, 20000));
    EXPECT_TRUE(model()->loadingInfo().isEmpty()) << model()->loadingInfo().join(u'\n').toStdString();
}

TEST_F(VideoJourney, LeavingInMidLoadAndQuittingWhilePlayingAreClean) {
    launch();
    storeRule();
    runTask(FavoriteManage::update(SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                                       .siteId = QStringLiteral("sample-video"),
                                                       .name = Sample::library().videos.at(1).title,
                                                       .url = QStringLiteral("/video/2"),
                                                       .siteType = SiteType::video})));
    // Slowed only after the rule and the work are stored. The 100 ms pause below is shorter than
    // this delay, so Escape comes while the site still owes its answer.
    site.setDelayMs(400);
    auto* shelf = _shell->findChild<FavoritePage*>();
    ASSERT_TRUE(waitUntil([&] { return shelf->view()->model()->rowCount() == 1; }));
    QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {},
                      shelf->view()->visualRect(shelf->view()->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([this] { return page() != nullptr; }));
    QTest::qWait(100);
    QTest::keyClick(page()->player(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    QTest::qWait(800);  // the answers that the closed page asked for arrive and find nobody

    // Without the delay the same work is opened once more, which shows that the abandoned load did
    // not block the next one.
    site.setDelayMs(0);
    openFromShelf();
    quit();
}
