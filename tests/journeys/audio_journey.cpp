// Listening to the sample site's audio show with the real media library: it goes on while the user
// browses, through the repeat modes and the sleep timer, and stops when a video starts.
#include "journey.h"

#include "database/app_data_unique_mange.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "media/audio_handler.h"
#include "media/player_instance.h"
#include "page/audio/audio_page.h"
#include "page/video/video_player_page.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/audio_view_page.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include <QMenu>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace {

class AudioJourney : public Journey {
protected:
    void SetUp() override {
        PlayerInstance::setAudioOutput(QStringLiteral("null"));
        site.start();
    }
    SiteRule storeRule(const QString& siteId) {
        SiteRule rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(siteId))));
        runTask(SiteRuleManage::update(rule));
        return rule;
    }
    static AudioPlayerHandler* handler() { return MyAudioService::handler(); }
    template <class W>
    W* withTip(const QString& tip) const {
        for (W* widget : navigator()->currentPage()->findChildren<W*>())
            if (widget->toolTip() == tip && widget->isVisible()) return widget;
        return nullptr;
    }
    SampleSite site;
};

}  // namespace

TEST_F(AudioJourney, PlaysOnWhileBrowsingThroughRepeatModesAndTheSleepTimerAndStopsForAVideo) {
    launch();
    const SiteRule audio = storeRule(QStringLiteral("sample-audio"));
    const Sample::Show& show = Sample::library().audio.at(0);
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例有声"),
                                                                 .siteId = QStringLiteral("sample-audio"),
                                                                 .name = show.title,
                                                                 .url = QStringLiteral("/audio/%1").arg(show.id),
                                                                 .siteType = SiteType::audio}));
    navigator()->push(QStringLiteral("/audio"), RouteArguments::ofWork(audio, work));
    ASSERT_TRUE(waitUntil([] { return handler()->playing() && handler()->position() > 0; }, 20000))
        << "the show did not start";
    EXPECT_EQ(work->durChapter, Sample::episodeTitle(1));

    // Back on the home screen it plays on, under the mini player, which brings the page back.
    navigator()->back();
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    auto* mini = navigator()->currentPage()->findChild<AudioViewPage*>();
    ASSERT_TRUE(mini);
    ASSERT_TRUE(waitUntil([mini] { return mini->isVisible(); }));
    const std::int64_t heard = handler()->position();
    ASSERT_TRUE(waitUntil([heard] { return handler()->position() > heard + 300; })) << "playback stopped";
    EXPECT_EQ(mini->titleText(), Sample::episodeTitle(1));
    click(mini, QPoint(100, mini->height() / 2));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<AudioPage*>(navigator()->currentPage()) != nullptr; }));

    // The big button pauses and plays again, and says which it will do.
    click(withTip<QWidget>(QStringLiteral("暂停")));
    EXPECT_FALSE(handler()->playing());
    ASSERT_TRUE(withTip<QWidget>(QStringLiteral("播放")));
    const std::int64_t paused = handler()->position();
    click(withTip<QWidget>(QStringLiteral("播放")));
    ASSERT_TRUE(waitUntil([paused] { return handler()->playing() && handler()->position() > paused + 200; }));
    // Space does the same from the keyboard, as in the video player.
    auto* page = qobject_cast<AudioPage*>(navigator()->currentPage());
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Space);
    EXPECT_FALSE(handler()->playing());
    QTest::keyClick(page, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return handler()->playing(); }));

    // The repeat button cycles the modes and keeps the last one.
    const std::int64_t stored = AppDataUniqueMange::audioRepeatMode();
    for (const MeidaRepeatMode mode : {MeidaRepeatMode::one, MeidaRepeatMode::none, MeidaRepeatMode::random}) {
        click(withTip<QWidget>(label(handler()->meidaRepeatMode())));
        EXPECT_EQ(handler()->meidaRepeatMode(), mode);
    }
    EXPECT_EQ(AppDataUniqueMange::audioRepeatMode(), std::int64_t(MeidaRepeatMode::random));
    EXPECT_NE(stored, AppDataUniqueMange::audioRepeatMode());

    // "Next" opens the second episode for real.
    handler()->switchRepeatMode(MeidaRepeatMode::all);
    click(withTip<QWidget>(QStringLiteral("下一集")));
    ASSERT_TRUE(waitUntil([&] { return work->durChapter == Sample::episodeTitle(2) && handler()->playing(); }, 20000));

    // The sleep timer counts down on its button and can be called off.
    auto* sleep = qobject_cast<QPushButton*>(find<QWidget>(QStringLiteral("定时关闭")));
    ASSERT_TRUE(sleep);
    click(sleep);
    chooseFromMenu(QStringLiteral("15分钟"));
    ASSERT_TRUE(waitUntil([sleep] { return sleep->text().startsWith(u"14:") || sleep->text().startsWith(u"15:"); }));
    EXPECT_TRUE(handler()->stopPlayTime().has_value());
    click(sleep);
    chooseFromMenu(QStringLiteral("取消定时"));
    EXPECT_FALSE(handler()->stopPlayTime().has_value());
    EXPECT_EQ(sleep->text(), QStringLiteral("定时关闭"));

    // A video that starts stops the show.
    const SiteRule video = storeRule(QStringLiteral("sample-video"));
    const Sample::Show& film = Sample::library().videos.at(0);
    navigator()->push(
        QStringLiteral("/video"),
        RouteArguments::ofWork(
            video, std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例影院"),
                                                                    .siteId = QStringLiteral("sample-video"),
                                                                    .name = film.title,
                                                                    .url = QStringLiteral("/video/%1").arg(film.id),
                                                                    .siteType = SiteType::video}))));
    ASSERT_TRUE(waitUntil([] { return handler()->currentItem() == nullptr; }, 20000)) << "the show played on";
    EXPECT_TRUE(handler()->close());
}
