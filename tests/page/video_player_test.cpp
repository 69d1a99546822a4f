// The video page on the sample site with the real media library: the controls' rules (speed, zoom, long press,
// lock), roads and their switch, the episode labels, the favourite button that leaves the episode alone, the
// change of source, and the recommendations; casting to a renderer that fails and to the real gmediarender.
#include "page/video/video_controls.h"
#include "page/video/video_player_model.h"
#include "page/video/video_player_page.h"
#include "page/video/video_player_view.h"
#include "page/video/video_surface.h"

#include "api/content_manage.h"
#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"
#include "http/decrypt_dispatcher.h"
#include "library.h"
#include "media/cast_controller.h"
#include "media/player_instance.h"
#include "sample_site.h"
#include "support/media_renderer.h"
#include "support/network_namespace.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widget/navigator.h"
#include "widget/seek_bar.h"
#include "widget/work_list_view.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

// The slot through which a test hands the stream's address to resolveToSample, a free function
// with no captures. It has to be filled before the resolver runs; until then the resolver would
// return an empty address.
QString& sampleStream() {
    static QString url;
    return url;
}

// A stand-in for the torrent server: every link becomes the sample's video.
Task<QString> resolveToSample(QString link, std::function<void(const QString&)> line) {
    // The progress line goes out before the link is checked, so a refused link reports it too. The
    // co_return below makes the whole body a coroutine: the throw ends up in the task, not in the
    // caller's plain call.
    line(QStringLiteral("正在启动磁力服务..."));
    if (!link.startsWith(QStringLiteral("magnet:"))) throw std::runtime_error("not a magnet link");
    co_return QString(sampleStream());  // a copy: co_return moves from what it names
}

// Fixture that gives each test its own scratch folders, sample site and database. Tests make a
// work with work(), open a page on it with open() and wait in playing() before they judge anything
// that needs a running player.
class VideoPage : public ::testing::Test {
protected:
    // The audio output is chosen before any page creates a player. The database has to be open
    // before the rule is written to it, and both runTask calls finish before the test body starts.
    VideoPage() {
        PlayerInstance::setAudioOutput(QStringLiteral("null"));
        ensureCompanion();
        runTask(DataBaseUtils::init());
        ContentManage::setPreloadDelay(std::chrono::milliseconds(1));
        site.start();
        rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-video")))));
        // The rule is stored as well as kept in the member: open() hands the member to the page
        // directly, while a work that names only its siteId needs the stored one.
        runTask(SiteRuleManage::update(rule));
    }
    // Runs after the test body, whose pages are locals and already gone, and before the members
    // are destroyed. So the script engines and the database are let go while the site and the
    // folders still exist.
    ~VideoPage() override {
        JsEnginePool::instance().closeAll();
        DataBaseUtils::setDatabase(nullptr);
    }

    // Gives a new item on each call with the same site and address, so two calls mean the same
    // work but can be changed apart. The episode counts from zero: work(4) stands on the fifth. No
    // chapters are set here; a test that wants a fixed list assigns its own before open().
    std::shared_ptr<SearchItem> work(int episode = 0) const {
        const Sample::Show& shown = Sample::library().videos.at(0);
        auto item = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                                                     .siteId = QStringLiteral("sample-video"),
                                                                     .name = shown.title,
                                                                     .url = QStringLiteral("/video/%1").arg(shown.id),
                                                                     .siteType = SiteType::video}));
        item->durChapterIndex = episode;
        return item;
    }
    // Chapters in roads of the given sizes, every address the sample's first episode.
    static std::vector<ChapterItem> roads(std::vector<int> sizes) {
        std::vector<ChapterItem> chapters;
        // The list is flat, one road after the other, and the episode names start again in each
        // road. Sizes {10, 3} give 13 chapters: indexes 0 to 9 are road 0 and 10 to 12 are road 1.
        // A single road gets an empty name but still a maxRoadCount of 1.
        for (size_t road = 0; road < sizes.size(); ++road)
            for (int e = 1; e <= sizes[road]; ++e)
                chapters.push_back({.name = QStringLiteral("第%1集").arg(e),
                                    .url = QStringLiteral("/video/1/play/0/1"),
                                    .roadName = sizes.size() > 1 ? QStringLiteral("线路%1").arg(road + 1) : QString(),
                                    .roadIndex = std::int64_t(road),
                                    .maxRoadCount = std::int64_t(sizes.size())});
        return chapters;
    }
    // A rule without a siteId counts as not given, and the fixture's rule is used. The page is
    // really shown because isVisible() on its parts is false while their window is hidden. The
    // caller owns the page, and several tests end its life on purpose.
    std::unique_ptr<VideoPlayerPage> open(std::shared_ptr<SearchItem> item, SiteRule with = {}) {
        auto page = std::make_unique<VideoPlayerPage>(with.siteId ? with : rule, std::move(item));
        page->resize(420, 800);
        page->show();
        return page;
    }
    // isLoading() is an optional, and an empty one is not equal to false, so a load that gave up
    // does not pass for a finished one. On a timeout the loading log is added to the failure.
    // ADD_FAILURE does not stop the test, so callers wrap this in ASSERT_TRUE.
    static bool playing(VideoPlayerModel* model) {
        const bool started =
            waitUntil([model] { return model->isLoading() == false && model->player()->getIsPlaying(); }, 20000);
        if (!started) ADD_FAILURE() << model->loadingInfo().join(u'\n').toStdString();
        return started;
    }

    // Members are destroyed from last to first, so the site goes before the folders do. Keep the
    // folders first.
    ScratchFolders folders;
    SampleSite site;
    SiteRule rule;
};

TEST_F(VideoPage, TheSpeedPanelZoomLongPressAndLockFollowTheirRules) {
    int started = 0;
    // Set before the page opens so that the first start is counted. The hook holds a reference to
    // a local counter, so it must not stay set beyond this test.
    KorviVideoAdapter::setVideoStartedHook([&started] { ++started; });
    auto page = open(work());
    VideoPlayerModel* model = page->model();
    ASSERT_TRUE(playing(model));
    EXPECT_FALSE(page->player()->loadingText()->isVisible());
    EXPECT_EQ(started, 1);  // the background audio is told once
    KorviVideoAdapter::setVideoStartedHook({});

    // A click on the picture brings the controls; a double click goes to full screen and back.
    model->hideController();
    QTest::mouseClick(page->player()->surface(), Qt::LeftButton);
    EXPECT_TRUE(model->showController());
    QTest::mouseDClick(page->player()->surface(), Qt::LeftButton);
    EXPECT_TRUE(model->fullScreen());
    QTest::mouseDClick(page->player()->surface(), Qt::LeftButton);
    EXPECT_FALSE(model->fullScreen());

    // A speed within 0.1 of the one in use only closes the panel.
    launch(model->changeSpeed(1.0));
    // Read back rather than taken as 1.0: the speed is shared between pages, and if it already
    // stood within 0.1 of 1.0 the call above changed nothing.
    const double before = VideoPlayerModel::videoSpeed();
    model->openSpeedPanel();
    EXPECT_FALSE(model->showController());
    // The difference is 0.05, under the limit of 0.1: the panel closes, but no tip appears and the
    // speed stays. The 1.75 further down is far enough away to count. Nothing is waited for after
    // launch, so changeSpeed has to do this work before it first suspends.
    launch(model->changeSpeed(before + 0.05));
    EXPECT_FALSE(model->showSpeed());
    EXPECT_FALSE(model->tipsText().has_value());
    EXPECT_DOUBLE_EQ(VideoPlayerModel::videoSpeed(), before);
    launch(model->changeSpeed(1.75));
    EXPECT_EQ(model->tipsText(), QStringLiteral("倍速1.75"));
    EXPECT_DOUBLE_EQ(model->player()->speed(), 1.75);
    EXPECT_EQ(model->searchItem()->playerSpeed, 1.75);

    // Held down, the picture runs at double speed; let go, at the shared speed again.
    model->onLongPress();
    EXPECT_DOUBLE_EQ(model->player()->speed(), 2.0);
    model->onLongPressEnd();
    EXPECT_DOUBLE_EQ(model->player()->speed(), 1.75);
    // With the player paused a long press must not touch the speed, and the release that follows
    // must not either.
    model->player()->pause();
    model->onLongPress();  // paused: nothing
    EXPECT_DOUBLE_EQ(model->player()->speed(), 1.75);
    model->onLongPressEnd();
    EXPECT_DOUBLE_EQ(model->player()->speed(), 1.75);
    // The speed is static and would carry over to pages opened later, so it is put back to 1.0.
    launch(model->changeSpeed(1.0));

    // Thirteen steps of zoom come back to auto.
    model->zoom();
    EXPECT_EQ(model->tipsText(), QStringLiteral("充满"));
    EXPECT_DOUBLE_EQ(model->player()->getCurrentAspectRatio(), 0.0);
    // One step was taken above and twelve follow, thirteen in all, which closes the cycle. Auto
    // then reports the picture's own ratio, about 1.778 for 16:9, hence the comparison with a
    // tolerance.
    for (int i = 0; i < 12; ++i) model->zoom();
    EXPECT_EQ(model->tipsText(), QStringLiteral("自动"));
    EXPECT_EQ(model->player()->aspectRatio, VideoAspectRatio::autoRatio);
    EXPECT_NEAR(model->player()->getCurrentAspectRatio(), 16.0 / 9.0, 0.01);

    // Locked, a touch shows the lock only.
    model->toggleLock();
    EXPECT_FALSE(model->showController());
    model->displayController();
    EXPECT_TRUE(page->player()->lockButton()->isVisible());
    EXPECT_FALSE(page->player()->controls()->isVisible());
    model->toggleLock();
    EXPECT_TRUE(page->player()->controls()->isVisible());

    // Full screen: the player alone; going back leaves full screen, not the page.
    model->screenRotation();
    EXPECT_TRUE(model->fullScreen());
    EXPECT_FALSE(page->information()->isVisible());
    EXPECT_EQ(page->player()->size(), page->size());
    // canGoBack() is a question with an effect: in full screen it answers false and leaves full
    // screen itself. The two checks after it depend on that call having been made.
    EXPECT_FALSE(page->canGoBack());
    EXPECT_FALSE(model->fullScreen());
    EXPECT_TRUE(page->information()->isVisible());
}

// The hide timer may fire a little early; the controls still go 3 s after the last touch, every time.
TEST_F(VideoPage, TheControlsHideThreeSecondsAfterTheLastTouch) {
    auto page = open(work());
    VideoPlayerModel* model = page->model();
    ASSERT_TRUE(playing(model));               // so that the start of playback touches nothing below
    std::int64_t now = 1'700'000'000'000'000;  // microseconds
    // The clock reads now through a reference, so each addition below moves the time at once
    // without any real waiting. Declared after now, the override is lifted before the variable
    // goes.
    const Clock::Override clock([&now] { return now; });
    // The timer is found by its object name, so renaming it in the model makes this lookup return
    // null.
    auto* timer = model->findChild<QTimer*>(QStringLiteral("hideControls"));
    ASSERT_TRUE(timer);
    // Starting with 0 makes the timer fire on the next turn of the event loop. The wait then ends
    // in one of two ways: the timer is inactive because the controls were hidden, or its interval
    // is no longer 0 because the handler started it again for the remaining time.
    const auto fire = [timer] {
        timer->start(0);
        ASSERT_TRUE(waitUntil([timer] { return !timer->isActive() || timer->interval() != 0; }));
    };
    // The rounds run on the same page, so a state left over from one hide would show in the next.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        model->displayController();
        now += 2'000'000;
        model->displayController();  // a touch puts the hide off
        // Now 4.85 s have passed since the first touch but only 2.85 s since the second, and the
        // second counts. The controls stay, and the timer is set to the missing 3000 - 2850 = 150
        // ms. Adding those makes exactly 3 s, which is enough to hide.
        now += 2'850'000;
        fire();
        EXPECT_TRUE(model->showController());
        EXPECT_TRUE(timer->isActive()) << "an early firing waits out the rest";
        EXPECT_EQ(timer->interval(), 150);
        now += 150'000;
        fire();
        EXPECT_FALSE(model->showController());
    }
}

TEST_F(VideoPage, ARoadSwitchKeepsThePlaceOrTakesTheLastEpisode) {
    // Indexes are into the flat list. In {10, 3} episode 4 has no counterpart among three, so the
    // last one is taken, 10 + 2 = 12, with a message. In {10, 5} it fits at 10 + 4 = 14 and no
    // message comes, though that is also the last. In {4, 6} index 9 is place 5 of road 1; road 0
    // ends at 3.
    for (const auto& [sizes, from, road, expected, mismatch] :
         std::vector<std::tuple<std::vector<int>, int, int, int, bool>>{
             {{10, 3}, 4, 1, 12, true}, {{10, 5}, 4, 1, 14, false}, {{4, 6}, 9, 0, 3, true}}) {
        // A new spy for each case, so that a message from the case before cannot answer for this
        // one.
        ToastSpy toasts;
        auto item = work(from);
        item->chapters = ChapterList(roads(sizes));
        auto page = open(item);
        VideoPlayerModel* model = page->model();
        // The switch works on the road list, so it has to wait until the chapters are set up.
        ASSERT_TRUE(waitUntil([model] { return !model->isInitChapters(); }));
        model->switchRoad(road);
        EXPECT_EQ(model->currentIndex(), expected);
        EXPECT_EQ(model->currentRoad(), road);
        EXPECT_EQ(toasts.messages.contains(QStringLiteral("当前线路与上条线路不匹配,已切换到当前最新剧集")), mismatch);
        EXPECT_EQ(model->roadLabel(), QStringLiteral("线路%1").arg(road + 1));
        ASSERT_TRUE(playing(model));
    }
}

TEST_F(VideoPage, EpisodeLabelsWithAndWithoutRoads) {
    auto plain = work();
    std::vector<ChapterItem> flat = roads({3});
    // Only the count is removed and roadIndex stays 0, so it is the missing maxRoadCount that
    // makes roads() empty and brings the default label.
    for (ChapterItem& chapter : flat) chapter.maxRoadCount.reset();
    plain->chapters = ChapterList(flat);
    auto page = open(plain);
    ASSERT_TRUE(waitUntil([&] { return !page->model()->isInitChapters(); }));
    EXPECT_TRUE(page->model()->roads().empty());
    EXPECT_EQ(page->model()->roadLabel(), QStringLiteral("默认线路"));
    bool found = false;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        found = found || button->text() == QStringLiteral("默认线路  更至3集>");
    EXPECT_TRUE(found);

    auto single = work();
    single->chapters = ChapterList(roads({3}));  // one road without a name
    auto other = open(single);
    ASSERT_TRUE(waitUntil([&] { return !other->model()->isInitChapters(); }));
    // A count of 1 is still a road. Its empty name is used as it is, so the button's text starts
    // with the two separating spaces instead of falling back to the default label.
    ASSERT_EQ(other->model()->roads().size(), 1u);
    found = false;
    for (QAbstractButton* button : other->findChildren<QAbstractButton*>())
        found = found || button->text() == QStringLiteral("  更至3集>");
    EXPECT_TRUE(found);

    // Past the last episode nothing plays.
    ToastSpy toasts;
    // Three episodes have the indexes 0 to 2, so 3 is the first one past the end.
    runTask(other->model()->playVideo(3));
    EXPECT_TRUE(toasts.messages.contains(QStringLiteral("已全部播放完毕")));
    // "分享" before an address is known says nothing.
    ToastSpy quiet;
    auto fresh = work();
    fresh->chapters = ChapterList(roads({2}));
    // Built without open(), and share() is called before the event loop turns, so that no play
    // address can have arrived.
    auto third = std::make_unique<VideoPlayerPage>(rule, fresh);
    third->share();
    EXPECT_TRUE(quiet.messages.isEmpty());
}

TEST_F(VideoPage, TheFavouriteButtonLeavesTheChosenEpisodeAlone) {
    // The favourite and the chosen item are the same work but differ in episode, 1 against 4, and
    // in position, 4000 against none. Whatever the page takes over from the favourite shows up in
    // the checks below.
    auto stored = work(1);
    stored->chapters = ChapterList(roads({6}));
    stored->durContentIndex = 4000;
    runTask(FavoriteManage::update(*stored));
    auto chosen = work(4);
    chosen->chapters = ChapterList(roads({6}));
    auto page = open(chosen);
    EXPECT_EQ(page->model()->currentIndex(), 4);
    EXPECT_EQ(chosen->durContentIndex.value_or(0), 0);
    ASSERT_TRUE(playing(page->model()));
    // Checked again once playback runs, because the favourite could also be applied while the page
    // loads. A position taken from it would start at 4000, above the limit of 3000.
    EXPECT_EQ(page->model()->currentIndex(), 4);
    EXPECT_LT(page->model()->position(), 3000);
}

TEST_F(VideoPage, AnotherSourcePlaysTheSameEpisodeInPlaceOfTheOldOne) {
    SiteRule second = rule;
    second.siteId = QStringLiteral("sample-video-2");
    runTask(SiteRuleManage::update(second));
    Navigator navigator;
    Navigator::setMain(&navigator);
    // An empty widget takes the place of the source page; the test itself closes it with a result,
    // as a user's choice would.
    navigator.addRoute(QStringLiteral("/detail/changeSource"), [](const QVariantMap&) { return new QWidget; });
    navigator.setRoot(new QWidget, QStringLiteral("/video"));
    auto page = open(work(1));
    VideoPlayerModel* model = page->model();
    ASSERT_TRUE(playing(model));

    QAbstractButton* source = nullptr;
    // The button may carry the words as its text or, when it shows only an icon, as its tooltip.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("换源") || button->toolTip() == QStringLiteral("换源")) source = button;
    ASSERT_TRUE(source);
    source->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == u"/detail/changeSource"; }));
    // This item stands on episode 0 while the page plays episode 1, so the index checked below can
    // only come from the old item. Only its siteId differs from the old work, and the rule that
    // belongs to it is the one stored at the top of the test.
    auto chosen = work();
    chosen->siteId = second.siteId;
    navigator.close(navigator.currentPage(), QVariant::fromValue(chosen));
    ASSERT_TRUE(waitUntil([&] { return model->siteRule().siteId == second.siteId; }));
    EXPECT_EQ(model->searchItem()->siteId, second.siteId);
    EXPECT_EQ(model->currentIndex(), 1) << "the place is kept";
    EXPECT_TRUE(playing(model));
    // The navigator is a local, so the global pointer to it has to be cleared before it goes.
    Navigator::setMain(nullptr);
}

TEST_F(VideoPage, RecommendationsLoadOnceWhenThePageIsShort) {
    SiteRule recommending = rule;
    recommending.recommendRule = RecommendRule{};
    // The site's search page serves as the recommendation list and yields every video of the
    // library, which is why the expected count is the library's size.
    recommending.recommendRule->requestUrl = QStringLiteral("/video/search");
    recommending.recommendRule->list = QStringLiteral("ul.videos li");
    recommending.recommendRule->title = QStringLiteral("a@text");
    recommending.recommendRule->detailUrl = QStringLiteral("a@href");
    auto page = open(work(), recommending);
    VideoPlayerModel* model = page->model();
    const size_t all = Sample::library().videos.size();
    ASSERT_TRUE(waitUntil([&] { return model->recommendItems().size() == all && !model->recommendLoading(); }));
    EXPECT_FALSE(model->recommendHasMore());  // fewer than 20
    EXPECT_EQ(page->recommendations()->model()->rowCount(), int(all));
    QScrollBar* bar = page->information()->verticalScrollBar();
    // Reaching the bottom is what would ask for a further page. As there is none, the list must
    // neither load again nor grow with duplicates.
    bar->setValue(bar->maximum());
    settleEvents();
    EXPECT_FALSE(model->recommendLoading());
    EXPECT_EQ(model->recommendItems().size(), all);

    // Without a recommend section there is no heading, and without a cover script no decryptor.
    EXPECT_FALSE(model->decryptId().has_value());
    auto plain = open(work());
    settleEvents();
    for (QLabel* label : plain->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("推荐内容")) EXPECT_FALSE(label->isVisible());
}

TEST_F(VideoPage, AMagnetContentPlaysTheStreamItsResolverGives) {
    const QString link = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
    auto magnet = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("磁力解析"),
                                                                   .siteId = QStringLiteral("magnet"),
                                                                   .name = QStringLiteral("种子"),
                                                                   .url = link,
                                                                   .siteType = SiteType::video}));
    magnet->chapters = ChapterList({ChapterItem{.name = QStringLiteral("种子"), .url = link}});
    const SiteRule pseudo = SiteRule::magnetRule(QStringLiteral("种子"), link);
    {
        ToastSpy toasts;
        auto page = open(magnet, pseudo);
        // An empty isLoading() marks a load that failed, as opposed to false for one that
        // finished. No resolver is set yet, so the last line of the log has to be the error.
        ASSERT_TRUE(waitUntil([&] { return !page->model()->isLoading().has_value(); }));
        EXPECT_EQ(page->model()->loadingInfo().back(), QStringLiteral("错误!暂不支持播放磁力链接"))
            << page->model()->loadingInfo().join(u'\n').toStdString();
        EXPECT_TRUE(toasts.messages.contains(QStringLiteral("磁力播放将随磁力功能一同提供")));
    }
    // The address is set before the resolver is installed and the page opened, since the resolver
    // reads it when it runs.
    sampleStream() = site.url(QStringLiteral("/media/video.mp4"));
    VideoPlayerModel::setMagnetResolver(resolveToSample);
    {
        auto page = open(magnet, pseudo);
        ASSERT_TRUE(playing(page->model()));
        EXPECT_EQ(page->model()->playUrl(), sampleStream());
    }
    // The resolver is static and would serve later pages too, so it is taken out again.
    VideoPlayerModel::setMagnetResolver({});
    // Lets writes still queued after the page closed reach the database; otherwise the empty
    // history would prove nothing.
    settleEvents();
    EXPECT_TRUE(HistoryManage::list().empty());  // a magnet's pseudo work is kept nowhere
}

TEST_F(VideoPage, EncipheredCoversGoThroughTheRulesScriptWhileThePageLives) {
    SiteRule enciphered = rule;
    // Only the script is borrowed from the comic rule; the rest stays the video rule, so the page
    // opens as usual.
    enciphered.coverDecryptJs =
        SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-comic"))))).coverDecryptJs;
    ASSERT_FALSE(enciphered.coverDecryptJs.value_or(QString()).isEmpty());
    // Kept outside the block so that it can still be looked up after the page is gone.
    QString id;
    {
        auto page = open(work(), enciphered);
        ASSERT_TRUE(page->model()->decryptId().has_value());
        id = *page->model()->decryptId();
        const auto decryptor = DecryptDispatcher::get(id);
        ASSERT_TRUE(decryptor.has_value());
        // The length is given explicitly: one byte for the escape and eight for the text after it.
        QByteArray plain("\x89PNG-like", 9);
        QByteArray scrambled = plain;
        // Exclusive or with the same byte undoes itself: 0x50 becomes 0x0A and then 0x50 again.
        // The script therefore has to return the plain bytes.
        for (char& byte : scrambled) byte = char(byte ^ 0x5A);
        EXPECT_EQ(runTask((*decryptor)(scrambled, site.url(QStringLiteral("/img/comic-cover/1.png")))), plain);
    }
    EXPECT_FALSE(DecryptDispatcher::get(id).has_value());
}

}  // namespace

TEST_F(VideoPage, AFailedCastSaysWhyAndLeavesTheLocalPlayer) {
    auto page = open(work());
    VideoPlayerModel* model = page->model();
    ASSERT_TRUE(playing(model));
    // A renderer whose control address answers nothing: the port was free a moment ago.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read before close(), because a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    const DlnaRenderer gone{.key = QStringLiteral("gone"),
                            .friendlyName = QStringLiteral("不在了"),
                            .avTransport = QUrl(QStringLiteral("http://127.0.0.1:%1/control").arg(port))};
    ToastSpy toasts;
    // The failure must not come out of runTask as an exception; it ends inside castTo as a single
    // message.
    runTask(model->castTo(gone));
    EXPECT_FALSE(model->casting());
    ASSERT_EQ(toasts.messages.size(), 1);
    EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("投屏失败."))) << toasts.messages[0].toStdString();
    EXPECT_GT(toasts.messages[0].size(), QStringLiteral("投屏失败.").size()) << "the reason follows";
    EXPECT_FALSE(page->player()->castPlaceholder()->isVisible());
    EXPECT_FALSE(page->player()->exitCastButton()->isVisible());
    // The page goes on: the local player resumes at a click.
    model->playOrPause();
    EXPECT_TRUE(waitUntil([&] { return model->player()->getIsPlaying(); }));
}

// Every episode of the sample plays the same file, so only the renderer's times can tell one from the next.
TEST_F(VideoPage, TheRealRendererPlaysEachNewEpisodeFromItsStartAndEndsEachOnce) {
    KORVI_IN_NETWORK_NAMESPACE(MediaRenderer::link);
    if (MediaRenderer::missing()) GTEST_SKIP() << "no gmediarender";
    MediaRenderer::Process renderer;
    auto item = work();
    item->chapters = ChapterList(roads({4}));
    auto page = open(item);
    VideoPlayerModel* model = page->model();
    ASSERT_TRUE(playing(model));
    const std::optional<DlnaRenderer> found = MediaRenderer::find(*model->cast());
    ASSERT_TRUE(found) << "TestTV was not found";
    runTask(model->castTo(*found));
    CastController* cast = model->cast();
    int completed = 0;
    QObject::connect(cast, &CastController::episodeCompleted, cast, [&completed] { ++completed; });
    // A control point of its own asks the renderer directly, so the checks do not rely on what the
    // cast controller believes.
    DlnaControlPoint bystander;
    const auto renderedSeconds = [&] { return DlnaTime::toSeconds(runTask(bystander.positionInfo(*found)).relTime); };
    // The cast follows the new episode once the renderer plays it: it reports its duration.
    const auto following = [&](int episode) -> ::testing::AssertionResult {
        if (waitUntil(
                [&] {
                    return model->currentIndex() == episode && model->isLoading() == false &&
                           cast->durationSeconds() >= 2;
                },
                30000))
            return ::testing::AssertionSuccess();
        // Asked for only after the timeout, so the message shows where the renderer stands at the
        // moment of failure.
        const DlnaPositionInfo info = runTask(bystander.positionInfo(*found));
        return ::testing::AssertionFailure()
               << "episode " << model->currentIndex() << ", loading " << model->isLoading().value_or(true)
               << ", duration " << cast->durationSeconds() << ", ended " << completed << "; the renderer at "
               << info.relTime.toStdString() << " of " << info.trackUri.toStdString() << ", "
               << runTask(bystander.transportState(*found)).toStdString();
    };
    ASSERT_TRUE(following(0));

    // The end of the first episode moves to the second once, which plays from its start.
    model->seekTo(14'000);
    ASSERT_TRUE(following(1)) << "the end of the first episode did not move on";
    // The old stream would stand at 14 s or later, so a time of at most 6 s can only belong to a
    // new start.
    EXPECT_LE(renderedSeconds(), 6) << "the renderer went on with the old stream";
    // Playing on to 4 s gives late position answers from the first episode time to arrive. If they
    // were taken for the new one, the index or the count below would have moved.
    ASSERT_TRUE(waitUntil([&] { return renderedSeconds() >= 4; }, 20000));
    EXPECT_EQ(model->currentIndex(), 1) << "old positions ended the new episode too";
    EXPECT_EQ(completed, 1);

    // An episode picked from the list while one plays: the renderer plays it from its start, not stopped.
    launch(model->playVideo(3));
    ASSERT_TRUE(following(3));
    EXPECT_LE(renderedSeconds(), 6);
    EXPECT_TRUE(waitUntil([&] { return runTask(bystander.transportState(*found)) == u"PLAYING"; }, 5000));
    // Picking an episode is not an ending, so the count stays where it was.
    EXPECT_EQ(completed, 1);

    // Seeking back after the end of the last episode follows the renderer again.
    model->seekTo(16'000);
    ASSERT_TRUE(waitUntil([&] { return completed == 2; }, 20000));
    model->seekTo(6'000);
    ASSERT_TRUE(waitUntil([&] { return cast->positionSeconds() == 6; }, 5000));
    // Position 6 alone could be just the value that was asked for. Playing on until 8 shows that
    // the controller reads the renderer's time again after the end.
    cast->playOrPause();
    EXPECT_TRUE(waitUntil([&] { return cast->positionSeconds() >= 8; }, 20000)) << "the cast bar stays frozen";
    runTask(cast->stop());
}

TEST_F(VideoPage, AnEpisodeIsCastToTheRealRendererPausedSoughtAndLeft) {
    KORVI_IN_NETWORK_NAMESPACE(MediaRenderer::link);
    if (MediaRenderer::missing()) GTEST_SKIP() << "no gmediarender";
    MediaRenderer::Process renderer;
    auto item = work();
    item->chapters = ChapterList(roads({2}));
    auto page = open(item);
    VideoPlayerModel* model = page->model();
    VideoPlayerView* view = page->player();
    ASSERT_TRUE(playing(model));
    const std::optional<DlnaRenderer> found = MediaRenderer::find(*model->cast());
    ASSERT_TRUE(found) << "TestTV was not found";

    runTask(model->castTo(*found));
    ASSERT_TRUE(model->casting());
    EXPECT_FALSE(model->player()->getIsPlaying()) << "the local player pauses";
    EXPECT_TRUE(view->castPlaceholder()->isVisible());
    EXPECT_TRUE(view->exitCastButton()->isVisible());
    CastController* cast = model->cast();
    ASSERT_TRUE(waitUntil([&] { return cast->durationSeconds() >= 2; }, 20000)) << "no duration";
    EXPECT_EQ(cast->durationSeconds(), 20);

    // A mouse move over the placeholder brings the casting bar; its button pauses the renderer.
    model->hideController();
    // Two moves, the first off the centre, so that the second changes the position for certain; a
    // move to where the pointer already is may give no event.
    QTest::mouseMove(view->surface(), view->surface()->rect().center() + QPoint(3, 3));
    QTest::mouseMove(view->surface(), view->surface()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return view->castBar()->isVisible(); }, 2000));
    EXPECT_FALSE(view->controls()->isVisible());
    view->castBar()->playButton()->click();
    // The controller's own state changes at the click, while the renderer needs a moment, so only
    // the renderer is waited for.
    EXPECT_FALSE(cast->playing());
    EXPECT_TRUE(
        waitUntil([&] { return runTask(cast->controlPoint().transportState(*found)) == u"PAUSED_PLAYBACK"; }, 5000));

    // A drag that ends on the seek bar moves the renderer, not the local player.
    Q_EMIT view->castBar()->seekBar()->changeEnded(8'000);
    ASSERT_TRUE(waitUntil([&] { return cast->positionSeconds() == 8; }, 5000));
    EXPECT_TRUE(waitUntil(
        [&] { return DlnaTime::toSeconds(runTask(cast->controlPoint().positionInfo(*found)).relTime) == 8; }, 5000));
    EXPECT_LT(model->position(), 5'000);

    // The next episode starts locally, pauses there and goes to the renderer, which learns its duration anew.
    view->castBar()->nextButton()->click();
    // Two waits, because the episode is loaded by the local player first and only then cast. The
    // earlier pause does not carry over: the renderer has to be playing again.
    ASSERT_TRUE(waitUntil([&] { return model->currentIndex() == 1 && model->isLoading() == false; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return cast->durationSeconds() >= 2 && cast->playing(); }, 20000));
    EXPECT_TRUE(model->casting());
    EXPECT_FALSE(model->player()->getIsPlaying());
    QTest::keyClick(view, Qt::Key_Space);  // Space drives the renderer while casting
    EXPECT_FALSE(cast->playing());
    model->seekTo(8'000);
    ASSERT_TRUE(waitUntil([&] { return cast->positionSeconds() == 8; }, 5000));

    // Leaving puts the local player where the renderer was, paused.
    view->exitCastButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !model->casting(); }, 5000));
    EXPECT_FALSE(view->castPlaceholder()->isVisible());
    // A tolerance of one second, as a seek in the local player need not land on the exact
    // millisecond.
    EXPECT_TRUE(waitUntil([&] { return std::abs(model->position() - 8'000) < 1'000; }, 5000)) << model->position();
    EXPECT_FALSE(model->player()->getIsPlaying());
    EXPECT_TRUE(waitUntil([&] { return runTask(cast->controlPoint().transportState(*found)) == u"STOPPED"; }, 5000));

    // Closing the page in mid-cast ends the poll and leaves the renderer playing.
    runTask(model->castTo(*found));
    ASSERT_TRUE(model->casting());
    // Destroys the model, its cast controller and the view, so the pointers to them must not be
    // used from here on. That is why a separate control point asks for the state.
    page.reset();
    DlnaControlPoint bystander;
    EXPECT_TRUE(waitUntil([&] { return runTask(bystander.transportState(*found)) == u"PLAYING"; }, 5000));
}
