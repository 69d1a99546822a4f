// The background audio handler on the sample site's audio show, with a player of the test's own that
// records what it is told and plays to a position when the test says so.
#include "media/audio_handler.h"

#include "database/app_data_unique_mange.h"
#include "database/history_item.h"
#include "utils/clock.h"

#include "media/scripted_player.h"
#include "page/library_fixture.h"
#include "support/wait_until.h"

#include <stdexcept>

namespace {

// The handler under test is given a scripted player, so no sound is played and time moves only
// when a test moves it. parseContent() loads a chapter of a work from the sample site and opens
// its address in that player; the test then reports a position with reach() or the end with end(),
// and reads the handler's reaction from the recorded addresses and seeks. Reactions that load
// another chapter go through the site and finish later, so they are waited for, while seeks are
// checked at once.
class AudioHandler : public SampleLibrary {
protected:
    AudioHandler() : player(new ScriptedPlayer), handler(std::unique_ptr<AudioPlayer>(player)) {}

    static std::shared_ptr<SearchItem> show(int id) {
        return shared(SearchItem::create({.siteName = QStringLiteral("示例有声"),
                                          .siteId = QStringLiteral("sample-audio"),
                                          .name = QStringLiteral("节目%1").arg(id),
                                          .url = QStringLiteral("/audio/%1").arg(id),
                                          .siteType = SiteType::audio}));
    }
    // The query of the last opened address names the episode counting from one, while chapter
    // indexes count from zero: index 2 opens "e=3". Empty as long as nothing has been opened.
    QString openedEpisode() const {
        return player->opened.empty() ? QString() : QUrl(player->opened.back().url).query();
    }

    // Owned by the handler; this pointer is only for looking in. It must stay declared before the
    // handler, because members are built in that order and the handler's initialiser wraps this
    // very pointer.
    ScriptedPlayer* player;
    MyAudioPlayerHandlerWindows handler;
};

TEST(AudioAddress, AHeaderObjectAfterACommaBecomesTheRequestHeaders) {
    // Only the comma in front of the brace divides address from headers. The one in "a=1,b"
    // belongs to the address and stays, and without a header object the whole text is the address,
    // commas included.
    const auto [url, headers] =
        audioAddressOf(u"https://a.example/x.mp3?a=1,b,{\"Referer\":\"https://a.example/\"}"_qs);
    EXPECT_EQ(url, u"https://a.example/x.mp3?a=1,b"_qs);
    EXPECT_EQ(headers, (HeaderList{{u"Referer"_qs, u"https://a.example/"_qs}}));
    const auto [plain, none] = audioAddressOf(u"https://a.example/x.mp3?list=1,2"_qs);
    EXPECT_EQ(plain, u"https://a.example/x.mp3?list=1,2"_qs);
    EXPECT_TRUE(none.empty());
}

TEST_F(AudioHandler, AWorkPlaysFromItsPlaceAndAChosenChapterFromItsStart) {
    auto work = show(1);
    work->durContentIndex = 42000;
    QStringList titles;
    QObject::connect(&handler, &AudioPlayerHandler::playTitleChanged, [&](const QString& t) { titles << t; });
    runTask(handler.parseContent(work));
    ASSERT_EQ(player->opened.size(), 1u);
    EXPECT_EQ(openedEpisode(), u"e=1"_qs);
    EXPECT_EQ(player->seeks.back(), 42000);
    EXPECT_TRUE(handler.playing());
    EXPECT_FALSE(handler.close());
    EXPECT_EQ(titles, QStringList{work->chapterList().at(0).name.value_or(QString())});

    runTask(handler.parseContent(work));  // the page opened again on the same chapter: nothing changes
    EXPECT_EQ(player->opened.size(), 1u);

    // A chapter named by its index does not take over the work's saved 42000; it starts at 1 ms.
    runTask(handler.parseContent(work, 2));
    EXPECT_EQ(openedEpisode(), u"e=3"_qs);
    EXPECT_EQ(player->seeks.back(), 1);
    EXPECT_EQ(work->durChapterIndex, 2);
    EXPECT_EQ(work->durChapter, work->chapterList().at(2).name);

    // The size is one past the last index. The handler answers with the toast and leaves the
    // player on the chapter it had.
    runTask(handler.parseContent(work, int(work->chapterList().size())));
    EXPECT_TRUE(toasts.messages.contains(u"已全部播放完毕"_qs));
    EXPECT_EQ(openedEpisode(), u"e=3"_qs) << "the chapter that played goes on";
}

TEST_F(AudioHandler, TheEndOfAChapterFollowsTheRepeatMode) {
    auto work = show(2);
    runTask(handler.parseContent(work));
    handler.switchRepeatMode(MeidaRepeatMode::one);
    // Repeating one chapter seeks back to 0 in the address already open, so the count of opened
    // addresses stays at 1.
    player->end();
    EXPECT_EQ(player->seeks.back(), 0);
    EXPECT_EQ(player->opened.size(), 1u);

    handler.switchRepeatMode(MeidaRepeatMode::none);
    player->end();
    EXPECT_FALSE(handler.playing());

    handler.switchRepeatMode(MeidaRepeatMode::all);
    player->end();
    ASSERT_TRUE(waitUntil([&] { return openedEpisode() == u"e=2"; }));
    EXPECT_EQ(work->durChapterIndex, 1);

    // A mode that is given is not stored; one that is cycled to is.
    EXPECT_EQ(AppDataUniqueMange::audioRepeatMode(), 1);
    handler.switchRepeatMode(MeidaRepeatMode::random);
    handler.switchRepeatMode();
    EXPECT_EQ(handler.meidaRepeatMode(), MeidaRepeatMode::all);
    handler.switchRepeatMode();
    EXPECT_EQ(handler.meidaRepeatMode(), MeidaRepeatMode::one);
    EXPECT_EQ(AppDataUniqueMange::audioRepeatMode(), 2);
}

TEST_F(AudioHandler, IntrosAreSkippedAndAnOutroMovesOnOnce) {
    auto work = show(3);
    // Both lengths share one number, in seconds: the intro in the low 16 bits, the outro above
    // them. Here that is 30 + 60 * 65536 = 3932190.
    work->skipStartEnd = 30 | (60 << 16);
    runTask(handler.parseContent(work));
    // 12 s lies inside the 30 s intro, so the handler seeks to its end at 30000.
    player->reach(12000);
    EXPECT_EQ(player->seeks.back(), 30000);
    player->reach(541000);  // past 600 s − 60 s
    // A second report from inside the outro, sent before the wait for the next chapter, must not
    // skip a further one.
    player->reach(542000);
    ASSERT_TRUE(waitUntil([&] { return openedEpisode() == u"e=2"; }));
    EXPECT_EQ(player->opened.size(), 2u) << "the outro moved on twice";

    // The ten-second steps keep to whole seconds and never seek before the start.
    work->skipStartEnd = 0;
    player->reach(7900);
    handler.replay10s();
    EXPECT_EQ(player->seeks.back(), 0);
    player->reach(7900);
    // 7900 is cut to 7 s before the step is added, giving 17000 and not 17900.
    handler.forward10s();
    EXPECT_EQ(player->seeks.back(), 17000);
}

TEST_F(AudioHandler, FailingChaptersMoveOnFiveTimesAndThenStop) {
    auto work = show(4);
    runTask(handler.parseContent(work));
    player->failing = true;
    runTask(handler.parseContent(work, 0 + 1));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"超过重试计数,停止播放"_qs); }));
    // Index 0 plays, index 1 fails, and five moves on fail at 2 to 6: seven addresses in all,
    // ending at index 6.
    EXPECT_EQ(player->opened.size(), 7u);  // the first chapter, then six that fail
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.count() >= 6; }));
    EXPECT_EQ(std::count_if(toasts.messages.begin(), toasts.messages.end(),
                            [](const QString& t) { return t.endsWith(u"!正在切换下一集"); }),
              5);
    EXPECT_EQ(work->durChapterIndex, 6) << "the next step went on from the chapter that failed";
}

TEST_F(AudioHandler, AnotherWorkTakesOverWithoutTheFirstWorksPlace) {
    auto first = show(5);
    auto second = show(6);
    runTask(handler.parseContent(first));
    player->reach(42000);
    runTask(handler.parseContent(second));
    // Taking over writes the first work to the history at the place it had reached. The second is
    // not listed yet, although it is the one playing.
    ASSERT_TRUE(waitUntil([&] { return HistoryManage::list().size() == 1; }));
    EXPECT_EQ(HistoryManage::list().front().searchItem->url, first->url);
    EXPECT_EQ(HistoryManage::list().front().searchItem->durContentIndex, 42000);
    EXPECT_EQ(first->durContentIndex, 42000);
    EXPECT_NE(second->durContentIndex, 42000);

    // A load that a later one overtakes opens nothing.
    site->setDelayMs(150);
    auto slow = handler.parseContent(second, 3);
    runTask(handler.parseContent(second, 4));
    // The overtaken load is run to its end before the check, so it has had its chance to open
    // something; the last address is still that of index 4.
    runTask(std::move(slow));
    EXPECT_EQ(openedEpisode(), u"e=5"_qs);
    EXPECT_EQ(second->durChapterIndex, 4);
}

TEST_F(AudioHandler, TheSleepTimerCountsDownAndPauses) {
    std::int64_t now = Clock::nowUs();
    // The clock reads the variable by reference, so adding to it moves the handler's time without
    // waiting. It counts in microseconds, the countdown in milliseconds.
    const Clock::Override clock([&now] { return now; });
    runTask(handler.parseContent(show(1)));
    std::vector<std::int64_t> counted;
    QObject::connect(&handler, &AudioPlayerHandler::countdownChanged, [&](std::int64_t ms) { counted.push_back(ms); });
    handler.setSotpPlayTime(std::chrono::minutes(10));
    // The first count comes from the call itself and is already one second down: 600000 - 1000.
    ASSERT_EQ(counted, (std::vector<std::int64_t>{599000}));
    // Four seconds pass at once, and the next count is 600000 - 4000 = 596000. The countdown
    // follows the clock and not the number of its own ticks.
    now += 4000 * 1000;
    ASSERT_TRUE(waitUntil([&] { return counted.size() == 2; }));
    EXPECT_EQ(counted.back(), 596000);
    now += std::int64_t(10) * 60 * 1000 * 1000;
    ASSERT_TRUE(waitUntil([&] { return !handler.stopPlayTime().has_value(); }));
    EXPECT_FALSE(handler.playing());
}

}  // namespace
