/*
 * Plays the chapters of one work in turn and keeps the listener's place in it. Moving to another
 * chapter goes through step() into parseContent(), which finds the chapter list, the site's rule
 * and the media address, then opens the player. A failed load hands over to loadFailed(), which
 * moves on to the next chapter until too many have failed in a row. Position reports from the
 * player drive intro and outro skipping and the periodic save. Since loads are coroutines that can
 * overlap, a generation counter decides which of them may still touch the player.
 */
#include "media/audio_handler.h"

#include "api/analyze_url.h"
#include "api/api_from_rule.h"
#include "api/content_manage.h"
#include "api/script/js_engine.h"
#include "database/app_data_unique_mange.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"
#include "http/exception_message.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/toast.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

// A stored chapter list younger than this is used without asking the site again.
constexpr std::int64_t twelveHoursMs = 12LL * 60 * 60 * 1000;
constexpr std::int64_t saveEveryMs = 30000;

}  // namespace

// Splits "a.mp3,{"Referer":"b"}" into the address a.mp3 and the header Referer: b. The match runs
// from the first ",{" to the last "}", so nested braces stay whole, and a comma without a brace
// after it remains part of the address.
std::pair<QString, HeaderList> audioAddressOf(const QString& text) {
    static const QRegularExpression headerPart(QStringLiteral(",(\\{.*\\})"));
    const QRegularExpressionMatch match = headerPart.match(text);
    if (!match.hasMatch()) return {text, {}};
    return {text.left(match.capturedStart()), KorviJsEngine::convertHeaders(JsonText::parse(match.captured(1)))};
}

// `_lastSave` starts at the present time, so the first periodic save comes more than 30 seconds
// after construction. Position reports pass through watchPosition before listeners hear of them.
MyAudioPlayerHandlerWindows::MyAudioPlayerHandlerWindows(std::unique_ptr<AudioPlayer> player, QObject* parent)
    : AudioPlayerHandler(parent), _player(std::move(player)), _lastSave(Clock::nowMs()) {
    _sleepTimer.setInterval(1000);
    connect(&_sleepTimer, &QTimer::timeout, this, &MyAudioPlayerHandlerWindows::timeTasks);
    connect(_player.get(), &AudioPlayer::completed, this, &MyAudioPlayerHandlerWindows::onCompleted);
    connect(_player.get(), &AudioPlayer::positionChanged, this, [this](std::int64_t ms) {
        watchPosition(ms);
        Q_EMIT positionChanged(ms);
    });
    connect(_player.get(), &AudioPlayer::playingChanged, this, &AudioPlayerHandler::playingChanged);
    connect(_player.get(), &AudioPlayer::durationChanged, this, &AudioPlayerHandler::durationChanged);
}

MyAudioPlayerHandlerWindows::~MyAudioPlayerHandlerWindows() = default;

// Compares pointers, not addresses of works: another object for the same work counts as a change.
void MyAudioPlayerHandlerWindows::setCurrent(std::shared_ptr<SearchItem> work) {
    if (_work == work) return;
    _work = std::move(work);
    Q_EMIT currentItemChanged();
}

void MyAudioPlayerHandlerWindows::setClose(bool close) {
    if (_close == close) return;
    _close = close;
    Q_EMIT closeChanged(close);
}

// Without `index` this resumes the work at its stored chapter and position; with one it opens that
// chapter from the start. After each await the load compares its number with `_generation` and
// leaves if a later load or clear() has raised it.
Task<> MyAudioPlayerHandlerWindows::parseContent(std::shared_ptr<SearchItem> work, std::optional<int> index) {
    if (!work->durChapterIndex) work->durChapterIndex = 0;
    const int target = index.value_or(int(*work->durChapterIndex));
    // Reads the count when called, not when defined, so the second use sees the list that
    // initChapter has just fetched. With 10 chapters, 0 to 9 are valid; an absent count makes
    // every target invalid.
    const auto outOfRange = [&work, target] { return target < 0 || target > work->chaptersCount.value_or(0) - 1; };
    if (_work && work->chaptersCount) {
        if (outOfRange()) {
            Utils::toast(QStringLiteral("已全部播放完毕"));
            co_return;
        }
        if (_loadedIndex == target && _work->url == work->url) co_return;  // that chapter is open already
    }
    // Raised only after the early returns, so a request that is refused or already met does not
    // cancel a load in flight.
    const std::uint64_t generation = ++_generation;
    // The place reached in the work that goes is stored before another takes over, and no later position
    // of its media lands on the new work.
    if (_work && _work != work && _playUrl && _positionLive) saveContentIndex(Clock::nowMs(), _player->position());
    _positionLive = false;
    _playUrl.reset();
    setCurrent(work);
    try {
        if (work->chaptersCount.value_or(0) < 1) {
            const bool listed = co_await whileAlive(this, initChapter(work));
            if (generation != _generation) co_return;
            if (!listed) throw std::runtime_error("获取章节失败");
            if (outOfRange()) {
                Utils::toast(QStringLiteral("已全部播放完毕"));
                co_return;
            }
        }
        const std::optional<SiteRule> rule =
            co_await whileAlive(this, SiteRuleManage::findSiteRuleWithId(work->siteId.value_or(QString())));
        if (generation != _generation || !rule) co_return;
        Q_EMIT loadingChanged(true);
        // Preloading is on unless the rule turns it off; a missing content rule or setting counts
        // as on.
        const bool loadNext = !rule->contentRule || rule->contentRule->preLoad.value_or(true);
        const std::optional<QStringList> content = co_await whileAlive(
            this, ContentManage::loadContent(work->copyWith({.durChapterIndex = target}), loadNext, 2));
        if (generation != _generation) co_return;  // a later load owns the player now
        if (!content || content->isEmpty()) {
            Q_EMIT loadingChanged(false);
            co_return;
        }
        // The place is in milliseconds, so a chosen chapter starts at 1 ms, practically its
        // beginning. Without `index` a stored 95000 resumes at 1:35.
        if (index) work->durContentIndex = 1;
        const auto [address, headers] = audioAddressOf(content->front());
        // A site may give its address relative to its host.
        const QString url = AnalyzeUrl::urlFix(address, rule->host.value_or(QString()));
        _playUrl = url;
        co_await whileAlive(this, _player->open(url, headers));
        if (generation != _generation) co_return;
        _player->seek(work->durContentIndex.value_or(0));
        _player->play();
        _player->setRate(work->playerSpeed.value_or(1.0));
        setClose(false);
        if (index) {
            work->durContentIndex = 1;
            work->durChapterIndex = target;
        }
        // The index is checked against the list itself, as chaptersCount is a separate field. A
        // negative index turns into a huge unsigned one and fails the same check, leaving no name.
        const auto& chapters = work->chapterList();
        const auto at = std::size_t(work->durChapterIndex.value_or(0));
        work->durChapter = at < chapters.size() ? chapters[at].name : std::nullopt;
        Q_EMIT playTitleChanged(work->durChapter.value_or(QString()));
        // Set only once the media is open. Resetting `_retryCount` here makes it count failures in
        // a row, and `_positionLive` lets watchPosition act on reports again, now that they belong
        // to this chapter.
        _loadedIndex = target;
        _retryCount = 0;
        _positionLive = true;
        _outroSkipped = false;
        Q_EMIT loadingChanged(false);
    } catch (const std::exception& error) {
        // The failure of a load that has been replaced is dropped, or it would move the newer one
        // to another chapter.
        if (generation != _generation) co_return;
        loadFailed(work, target, Utils::getExceptionMessage(error));
    }
}

// The first five failures in a row each go on to another chapter; the sixth pauses the player and
// starts the count afresh. In the sequential modes a failure of chapter 7 asks for chapter 8.
void MyAudioPlayerHandlerWindows::loadFailed(std::shared_ptr<SearchItem> work, int target, const QString& error) {
    _playUrl.reset();
    launch(ContentManage::clearContent(work->copyWith({.durChapterIndex = target})));
    if (++_retryCount > 5) {
        _player->pause();
        _retryCount = 0;
        Utils::toast(QStringLiteral("超过重试计数,停止播放"));
    } else {
        // The index still names the chapter that was open before. Left in place, it would make
        // parseContent take a step back to that chapter as already done, though its address is
        // gone.
        _loadedIndex.reset();
        // The next step goes on from the chapter that failed, not from the one before it.
        if (target >= 0 && target < work->chaptersCount.value_or(0)) work->durChapterIndex = target;
        launch(playNext());
        QTimer::singleShot(100, this, [error] { Utils::toast(error + QStringLiteral("!正在切换下一集")); });
    }
    Q_EMIT loadingChanged(false);
}

// Makes sure the work has a chapter list and tells whether it can be used. True also covers a list
// that is still fresh and a work with updating switched off, so the caller must check the range
// itself. A missing rule, an empty result or an exception gives false.
Task<bool> MyAudioPlayerHandlerWindows::initChapter(std::shared_ptr<SearchItem> work) {
    setCurrent(work);
    const std::optional<SiteRule> rule =
        co_await whileAlive(this, SiteRuleManage::findSiteRuleWithId(work->siteId.value_or(QString())));
    if (!rule) co_return false;
    if (!work->enableUpdate) work->enableUpdate = true;
    if (!*work->enableUpdate) co_return true;
    if (!work->durChapterIndex) work->durChapterIndex = 0;
    if (!work->durContentIndex) work->durContentIndex = 0;
    if (!work->chaptersCount) work->chaptersCount = 0;
    bool listed = true;
    try {
        // A work never updated has time 0 and so looks very old. A negative age, after the clock
        // was set back, counts as stale too, and so does an empty list of whatever age.
        const std::int64_t age = Clock::nowMs() - work->updateTime.value_or(0);
        if (!(age >= 0 && age < twelveHoursMs && *work->chaptersCount > 0)) {
            Q_EMIT loadingChapterChanged(true);
            const ChaptersResult result = co_await whileAlive(this, APIFromRule(*rule).chapter(work->toJsonParse()));
            if (result.data && !result.data->empty()) {
                work->updateTime = Clock::nowMs();
                work->chapters = result.data;
                work->chaptersCount = std::int64_t(result.data->size());
            } else {
                listed = false;
            }
        }
        // The place stays on a chapter of the list.
        if (listed && *work->durChapterIndex > *work->chaptersCount - 1)
            work->durChapterIndex = std::max<std::int64_t>(0, *work->chaptersCount - 1);
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("加载目录") + Utils::getExceptionMessage(error));
        listed = false;
    }
    Q_EMIT loadingChapterChanged(false);
    co_return listed;
}

// `_playUrl` marks that media is open. Without it the current work is loaded first, and that load
// starts the playback itself.
void MyAudioPlayerHandlerWindows::play() {
    if (!_playUrl && _work)
        launch(parseContent(_work));
    else
        _player->play();
}

void MyAudioPlayerHandlerWindows::pause() { _player->pause(); }

void MyAudioPlayerHandlerWindows::playOrPause() {
    if (_player->playing()) {
        pause();
        return;
    }
    setClose(false);
    play();
}

Task<> MyAudioPlayerHandlerWindows::playNext() { co_await step(1); }
Task<> MyAudioPlayerHandlerWindows::playPrev() { co_await step(-1); }

// Moves by `direction`, or to a random chapter in random mode, where the direction plays no part.
// When the count is not yet known the range check is left to parseContent, which fetches the list
// first.
Task<> MyAudioPlayerHandlerWindows::step(int direction) {
    if (!_work) co_return;
    const std::shared_ptr<SearchItem> work = _work;
    if (!work->durChapterIndex) work->durChapterIndex = 0;
    const std::int64_t count = work->chaptersCount.value_or(0);
    int next = 0;
    if (_repeatMode == MeidaRepeatMode::random) {
        if (count <= 0) co_return;
        // bounded(count) draws from 0 to count - 1, so the draw is always a valid chapter; it
        // needs the check for zero above.
        next = int(QRandomGenerator::global()->bounded(std::uint32_t(count)));
        if (_playUrl && _loadedIndex == next) {  // the draw fell on the chapter that plays: it starts again
            _player->seek(0);
            _player->play();
            co_return;
        }
    } else {
        next = int(*work->durChapterIndex) + direction;
    }
    // A step past either end is refused and leaves the place where it was.
    if (work->chaptersCount && (next < 0 || next > count - 1)) {
        Utils::toast(QStringLiteral("已全部播放完毕"));
        co_return;
    }
    // While this is set watchPosition ignores reports, so those of the outgoing chapter can
    // neither trigger a skip nor be saved under the new index.
    _switching = true;
    work->durChapterIndex = next;
    try {
        co_await whileAlive(this, parseContent(work, next));
    } catch (const std::exception&) {  // its failures are told where they happen
    }
    _switching = false;
}

// If the chapter is open already, parseContent returns at once and the seek alone restarts it.
Task<> MyAudioPlayerHandlerWindows::replay() {
    if (!_work) co_return;
    const std::shared_ptr<SearchItem> work = _work;
    co_await whileAlive(this, parseContent(work, int(work->durChapterIndex.value_or(0))));
    _player->seek(0);
    _player->play();
}

// Whole seconds first: 47300 becomes 47000 and then 37000, while 4200 ends at 0. A negative
// position is left alone.
void MyAudioPlayerHandlerWindows::replay10s() {
    const std::int64_t at = position();
    if (at >= 0) seek(std::max<std::int64_t>(0, at / 1000 * 1000 - 10000));
}

void MyAudioPlayerHandlerWindows::forward10s() {
    const std::int64_t at = position();
    if (at >= 0) seek(at / 1000 * 1000 + 10000);
}

// With no media open the call starts a load instead, and that load goes to the place stored in the
// work.
void MyAudioPlayerHandlerWindows::seek(std::int64_t ms) {
    if (!_playUrl && _work) {
        launch(parseContent(_work));
        return;
    }
    _player->seek(std::max<std::int64_t>(0, ms));
}

// Without a mode it steps through all, one, none, random and back to all. Only this stepping is
// stored; a mode passed in applies to the player alone.
void MyAudioPlayerHandlerWindows::switchRepeatMode(std::optional<MeidaRepeatMode> mode) {
    if (mode) {
        _repeatMode = *mode;
    } else {
        switch (_repeatMode) {
            case MeidaRepeatMode::all: _repeatMode = MeidaRepeatMode::one; break;
            case MeidaRepeatMode::one: _repeatMode = MeidaRepeatMode::none; break;
            case MeidaRepeatMode::none: _repeatMode = MeidaRepeatMode::random; break;
            case MeidaRepeatMode::random: _repeatMode = MeidaRepeatMode::all; break;
        }
        // Stored as the enumerator's number, so reordering MeidaRepeatMode would change what saved
        // settings mean.
        AppDataUniqueMange::setAudioRepeatMode(std::int64_t(_repeatMode));
    }
    Q_EMIT repeatModeChanged(_repeatMode);
}

// Mode `all` does not wrap around: after the last chapter step() refuses to go on and says that
// everything has been played.
void MyAudioPlayerHandlerWindows::onCompleted() {
    switch (_repeatMode) {
        case MeidaRepeatMode::random:
        case MeidaRepeatMode::all: launch(playNext()); break;
        case MeidaRepeatMode::one:
            _player->seek(0);
            _player->play();
            break;
        case MeidaRepeatMode::none: _player->pause(); break;
    }
}

// skipStartEnd packs two lengths in seconds: the intro in the low 16 bits, the outro in the next
// 16. An intro of 30 and an outro of 15 make 15 * 65536 + 30 = 983070. A report at 12 s then seeks
// to 30 s, and in a chapter of 300 s the next one starts once the position passes 285 s.
void MyAudioPlayerHandlerWindows::watchPosition(std::int64_t ms) {
    if (_switching || !_positionLive || !_work) return;
    const std::int64_t skip = _work->skipStartEnd.value_or(0);
    if (skip > 0 && _player->playing()) {
        const std::int64_t intro = skip & 0xFFFF;
        const std::int64_t outro = (skip >> 16) & 0xFFFF;
        const std::int64_t seconds = ms / 1000;
        const std::int64_t length = _player->duration() / 1000;
        if (seconds < intro) {
            // The length must be known before the outro can be placed, hence the check for a
            // duration above zero.
            _player->seek(intro * 1000);
        } else if (outro != 0 && length > 0 && !_outroSkipped && seconds > length - outro) {
            // Reports keep coming while the next chapter loads, or when there is none. The flag
            // allows one skip for each loaded chapter, and parseContent clears it.
            _outroSkipped = true;
            launch(playNext());
            return;
        }
    }
    const std::int64_t now = Clock::nowMs();
    if (now - _lastSave > saveEveryMs) saveContentIndex(now, ms);
}

// Callers must make sure that `_work` is set. Resetting `_lastSave` here means that a save for
// another reason also restarts the 30 seconds.
void MyAudioPlayerHandlerWindows::saveContentIndex(std::int64_t timeMs, std::int64_t positionMs) {
    _lastSave = timeMs;
    _work->lastReadTime = timeMs;
    _work->durContentIndex = positionMs;
    _work->updateFlag = false;
    // The stores work on a copy, so a change of work or position while they run does not reach
    // what they write.
    const SearchItem work = *_work;
    // The favourite as stored takes only what listening changes.
    launch(discardResult(FavoriteManage::modify(work, [work](SearchItem& stored) {
        stored.durChapterIndex = work.durChapterIndex;
        stored.durChapter = work.durChapter;
        stored.durContentIndex = work.durContentIndex;
        stored.lastReadTime = work.lastReadTime;
        stored.updateFlag = false;
        stored.playerSpeed = work.playerSpeed;
        stored.skipStartEnd = work.skipStartEnd;
    })));
    launch(discardResult(HistoryManage::update(work)));
}

// The place is saved first, while the work is still set and the player still knows its position;
// stopping or clearing before that would lose it.
Task<> MyAudioPlayerHandlerWindows::clear() {
    cancelTimer();
    if (_work && _positionLive) saveContentIndex(Clock::nowMs(), _player->position());
    ++_generation;  // a load in flight is dropped
    _player->stop();
    setCurrent(nullptr);
    _loadedIndex.reset();
    _playUrl.reset();
    _positionLive = false;
    setClose(true);
    co_return;
}

// Shows the countdown one second down at once, because the first tick is a second away: 60000
// starts at 59000.
void MyAudioPlayerHandlerWindows::setSotpPlayTime(std::chrono::milliseconds duration) {
    Q_EMIT countdownChanged(duration.count() - 1000);
    _sleepStart = Clock::nowMs();
    _stopPlayTime = duration;
    _sleepTimer.start();
}

void MyAudioPlayerHandlerWindows::cancelTimer() {
    _sleepTimer.stop();
    _stopPlayTime.reset();
    _sleepStart.reset();
    Q_EMIT countdownChanged(0);
}

// Measures the time from the clock instead of counting ticks, so late ticks do not lengthen the
// wait. Playback pauses on the first tick past the duration; a tick exactly on it still reports 0
// left.
void MyAudioPlayerHandlerWindows::timeTasks() {
    if (!_stopPlayTime || !_sleepStart) return;
    const std::int64_t elapsed = Clock::nowMs() - *_sleepStart;
    if (_stopPlayTime->count() < elapsed) {
        pause();
        cancelTimer();
    } else {
        Q_EMIT countdownChanged(_stopPlayTime->count() - elapsed);
    }
}

double MyAudioPlayerHandlerWindows::speed() const { return _player->rate(); }

// Kept in the work as well, so the next chapter opens at the same speed and the next save stores
// it.
void MyAudioPlayerHandlerWindows::setSpeed(double speed) {
    _player->setRate(speed);
    if (_work) _work->playerSpeed = speed;
}

bool MyAudioPlayerHandlerWindows::playing() const { return _player->playing(); }
std::int64_t MyAudioPlayerHandlerWindows::position() const { return _player->position(); }
std::int64_t MyAudioPlayerHandlerWindows::duration() const { return _player->duration(); }
std::int64_t MyAudioPlayerHandlerWindows::buffered() const { return _player->buffered(); }
