/*
 * Runs one video work from its chapter list to a playing picture, locally or on a renderer.
 * start() loads the chapters and calls playVideo(), which resolves an address and hands it to the
 * player; the player's signals then end the loading state, save the place and move on to the next
 * episode. Since loads are coroutines that may overlap, _playGeneration marks the latest, and
 * older ones stop. The work object is the shared record of episode and position, and roads are
 * slices of its chapter list. Controls, tips, casting and recommendations hang on the same object.
 */
#include "page/video/video_player_model.h"

#include "api/api_from_rule.h"
#include "api/content_manage.h"
#include "api/image_decrypt.h"
#include "api/work_chapters.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "http/decrypt_dispatcher.h"
#include "http/exception_message.h"
#include "http/http_settings.h"
#include "media/cast_controller.h"
#include "media/video_address.h"
#include "page/detail/detail_controller.h"
#include "utils/clock.h"
#include "utils/toast.h"

#include <cmath>

namespace {

// One speed for all players in the process, in memory only: a speed chosen in one player is what
// the next one opens with.
double& sharedSpeed() {
    static double speed = 1.0;
    return speed;
}

constexpr std::int64_t saveInterval = 30000;
constexpr int hideAfterMs = 3000;
constexpr int tipMs = 500;

}  // namespace

VideoPlayerModel::VideoPlayerModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent),
      _rule(std::move(rule)),
      _work(std::move(work)),
      _player(new KorviKitPlayer(this)),
      _hideTimer(this) {
    // The rule is replaced before bindDecryptor(), which copies it into the registered function.
    if (isMagnet()) _rule = SiteRule::magnetRule(_work->name.value_or(QString()), _work->url.value_or(QString()));
    bindDecryptor();
    _hideTimer.setObjectName(QStringLiteral("hideControls"));
    _hideTimer.setSingleShot(true);
    _hideTimer.setTimerType(Qt::PreciseTimer);
    connect(&_hideTimer, &QTimer::timeout, this, [this] {
        // A timer may still fire a little early: then it waits out the rest.
        const std::int64_t left = _lastTouchTime + hideAfterMs - Clock::nowMs();
        // If the timer fires 2998 ms after the last touch, it is started again for the remaining 2
        // ms.
        if (left > 0)
            _hideTimer.start(int(left));
        else
            hideController();
    });
    connect(_player, &KorviKitPlayer::stateChanged, this, &VideoPlayerModel::onState);
    connect(_player, &KorviKitPlayer::errorOccurred, this, &VideoPlayerModel::onError);
    parseRoads();
}

// The id is made once per model and then kept, while the counter keeps two open players apart. The
// registered function holds a copy of the rule and not the model, so it has to be registered again
// whenever _rule changes, as changeSource() does.
void VideoPlayerModel::bindDecryptor() {
    if (!ImageDecrypt::hasScript(_rule)) return;
    static quint64 made = 0;
    if (!_decryptId) _decryptId = QStringLiteral("video-") + QString::number(++made);
    // A new registration under the same key replaces the one of an earlier rule.
    DecryptDispatcher::registerDecryptor(*_decryptId, [rule = _rule](QByteArray bytes, QString url) {
        return onDecrypt(rule, std::move(bytes), std::move(url));
    });
}

// The order matters: raising the generation makes callbacks of a pending load stale, and the
// position has to be read before the player is disposed of, as it comes from the current instance.
VideoPlayerModel::~VideoPlayerModel() {
    if (_decryptId) DecryptDispatcher::unregister(*_decryptId);
    ++_playGeneration;
    if (_cast) {
        _cast->stopSearch();
        delete _cast;  // its poll ends; the renderer goes on playing
    }
    savePosition();
    _player->dispose();
}

double VideoPlayerModel::videoSpeed() { return sharedSpeed(); }

// Empty until setMagnetResolver() fills it; playVideo() then refuses magnet addresses with a
// message instead of calling it.
VideoPlayerModel::MagnetResolver& VideoPlayerModel::magnetResolver() {
    static MagnetResolver resolver;
    return resolver;
}

void VideoPlayerModel::setMagnetResolver(MagnetResolver resolver) { magnetResolver() = std::move(resolver); }

const std::vector<double>& VideoPlayerModel::panelSpeeds() {
    static const std::vector<double> speeds = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
    return speeds;
}

const std::vector<double>& VideoPlayerModel::sheetSpeeds() {
    static const std::vector<double> speeds = {0.25, 0.5, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0};
    return speeds;
}

// Whole speeds keep one decimal, others get no trailing zeros: 2 becomes "2.0", 1.25 stays "1.25"
// and 0.5 stays "0.5".
QString VideoPlayerModel::speedText(double speed) {
    if (speed == std::floor(speed)) return QString::number(speed, 'f', 1);
    return QString::number(speed, 'g', 6);
}

// ---- roads and episodes ----

void VideoPlayerModel::parseRoads() {
    // Without roads, episodes() hands out a span over _roadSource, so such a span is good only
    // until the next parse.
    _roadSource = _work->chapterList();
    _roads = ::parseRoads(_roadSource, currentIndex());
}

int VideoPlayerModel::currentRoad() const {
    if (_roads.empty()) return -1;
    for (size_t i = 0; i < _roads.size(); ++i)
        if (_roads[i].currentRoadIndex != -1) return int(i);
    return 0;  // the current episode lies past every road: the first road stands in
}

VideoPlayerModel::Episodes VideoPlayerModel::episodes() const {
    const int road = currentRoad();
    // A start of -1 tells callers that there are no roads and that positions in the list are
    // already absolute indexes.
    if (road < 0) return {std::span<const ChapterItem>(_roadSource), -1};
    return {_roads[size_t(road)].chapters, _roads[size_t(road)].startIndex};
}

QString VideoPlayerModel::roadLabel() const {
    const int road = currentRoad();
    return road < 0 ? QStringLiteral("默认线路") : _roads[size_t(road)].name;
}

// The index is stored and the roads are parsed before playVideo() runs, because that method
// refuses an index past the end of the current road; judged by the old road, a jump to a later one
// would be turned away. Passing the index also makes the episode start from its beginning.
void VideoPlayerModel::toggleRoad(std::int64_t index) {
    _work->durChapterIndex = index;
    parseRoads();
    Q_EMIT roadsChanged();
    Q_EMIT searchItemChanged();
    launch(playVideo(index));
}

void VideoPlayerModel::switchRoad(int road) {
    const int from = currentRoad();
    if (road < 0 || road >= int(_roads.size()) || road == from) return;
    const ChapterRoad& target = _roads[size_t(road)];
    const std::int64_t count = std::int64_t(target.chapters.size());
    // The place within the road is carried over. From episode 4 of a road that starts at 0 to a
    // road of 10 that starts at 12, the result is 16. Offset 11 has no match there, so the last
    // episode, 21, is taken and a toast says so.
    const std::int64_t offset = currentIndex() - (from < 0 ? 0 : _roads[size_t(from)].startIndex);
    std::int64_t index = target.startIndex + offset;
    if (offset > count - 1) {
        Utils::toast(QStringLiteral("当前线路与上条线路不匹配,已切换到当前最新剧集"));
        index = target.startIndex + count - 1;
    }
    toggleRoad(std::max<std::int64_t>(index, target.startIndex));
}

// ---- loading and playing ----

Task<> VideoPlayerModel::start() {
    // While this flag is set the episode lists report no rows, so views show nothing of a list
    // that is about to change.
    _isInitChapters = true;
    Q_EMIT initChaptersChanged();
    if (_work->chapterList().empty()) co_await whileAlive(this, WorkChapters::loadIfEmpty(_rule, _work));
    // A stored place past a list that has since become shorter plays its last episode.
    const std::int64_t count = std::int64_t(_work->chapterList().size());
    // A stored index of 30 in a list of 24 becomes 23. The stored position belonged to another
    // episode, so it goes back to 0.
    if (count > 0 && (currentIndex() < 0 || currentIndex() >= count)) {
        _work->durChapterIndex = std::clamp<std::int64_t>(currentIndex(), 0, count - 1);
        _work->durContentIndex = 0;
    }
    // The roads are parsed and the flag is cleared before either signal goes out, since listeners
    // read both as soon as they are told.
    parseRoads();
    _isInitChapters = false;
    Q_EMIT roadsChanged();
    Q_EMIT initChaptersChanged();
    // Launched and not awaited, so a slow recommendation page does not hold up the video.
    if (_rule.recommendRule && !_rule.recommendRule->requestUrl.value_or(QString()).trimmed().isEmpty())
        launch(loadRecommendItems());
    if (_work->chapterList().empty()) {
        setLoading(std::nullopt);
        addLoadingInfo(QStringLiteral("没有可播放的剧集"));
        co_return;
    }
    co_await whileAlive(this, playVideo());
}

Task<> VideoPlayerModel::changeSource() {
    // Saved first, while _work still describes the old source; further down its content is
    // overwritten in place, so whoever shares the pointer sees the new work.
    savePosition();
    auto change = co_await DetailController::moveToNewSource(this, _work);
    // No new source was chosen: nothing has been changed yet, and the current episode plays on.
    if (!change) co_return;
    *_work = std::move(change->work);
    _rule = std::move(change->rule);
    bindDecryptor();
    // Pages of the old source mean nothing to the new rule. With _recommendHasMore off, scrolling
    // loads nothing until start() has fetched a first page.
    _recommendItems.clear();
    _recommendPage = 1;
    _recommendHasMore = false;
    Q_EMIT recommendItemsChanged();
    Q_EMIT searchItemChanged();
    co_await start();
}

// With an index the episode starts at 0; without one the current episode resumes at the stored
// durContentIndex. Bad addresses and failed loads end up as a line in the loading text, not as an
// exception to the caller.
Task<> VideoPlayerModel::playVideo(std::optional<std::int64_t> index) {
    const std::vector<ChapterItem>& chapters = _work->chapterList();
    const std::int64_t target = index.value_or(currentIndex());
    const Episodes list = episodes();
    // The end of a road counts as the end even if the chapter list goes on with another road: for
    // a road of 10 that starts at 12, target 22 is past it.
    const bool pastRoad = list.start >= 0 && target >= list.start + std::int64_t(list.chapters.size());
    // Refused before the generation is raised, so whatever is playing or loading carries on
    // undisturbed.
    if (target < 0 || target >= std::int64_t(chapters.size()) || pastRoad) {
        Utils::toast(QStringLiteral("已全部播放完毕"));
        co_return;
    }
    // A later call supersedes this one: each step below checks that it is still the latest.
    const quint64 generation = ++_playGeneration;
    if (casting()) launch(_cast->pauseBeforeChange());
    setLoading(true);
    _loadingInfo = {QStringLiteral("开始解析...")};
    Q_EMIT loadingInfoChanged();
    // The old picture goes at once, and so does the old address: castTo() does nothing until the
    // new one is known.
    _player->disposeCurrent();
    _playUrl.reset();
    if (index) _work->durContentIndex = 0;
    _work->durChapterIndex = target;
    const QString episode = chapters[size_t(target)].name.value_or(QString());
    _work->durChapter = episode;
    _videoTitle = _work->name.value_or(QString()) + QStringLiteral(" - ") + episode;
    Q_EMIT titleChanged();
    Q_EMIT searchItemChanged();

    std::optional<QString> failure;
    try {
        const bool preload = !_rule.contentRule || _rule.contentRule->preLoad.value_or(true);
        const std::optional<QStringList> content =
            co_await whileAlive(this, ContentManage::loadContent(_work->copyWith(), preload, 2));
        if (generation != _playGeneration) co_return;
        // Just the first entry of the content is used as the address; an empty list and a blank
        // entry both count as no content.
        QString first = content && !content->isEmpty() ? content->front().trimmed() : QString();
        if (first.isEmpty()) throw std::runtime_error("解析出错!无内容");
        addLoadingInfo(QStringLiteral("播放地址:") + VideoAddresses::breakable(first));
        addLoadingInfo(QStringLiteral("获取视频信息..."));
        if (first.startsWith(QStringLiteral("magnet:"), Qt::CaseInsensitive)) {
            const MagnetResolver resolve = magnetResolver();
            if (!resolve) {
                Utils::toast(QStringLiteral("磁力播放将随磁力功能一同提供"));
                throw std::runtime_error("暂不支持播放磁力链接");
            }
            // The resolver may report progress after the model is gone or after another episode
            // was chosen; the guarded pointer covers the first case and the generation the second.
            const QPointer<VideoPlayerModel> self(this);
            const QString stream = co_await whileAlive(this, resolve(first, [self, generation](const QString& line) {
                                                           if (self && generation == self->_playGeneration)
                                                               self->addLoadingInfo(line);
                                                       }));
            if (generation != _playGeneration) co_return;
            addLoadingInfo(QStringLiteral("磁力解析成功..."));
            addLoadingInfo(QStringLiteral("播放地址:") + VideoAddresses::breakable(stream));
            // From here on the resolved stream is handled like any ordinary address.
            first = stream;
        }
        const VideoAddress address = VideoAddresses::parse(first, _rule.host.value_or(QString()));
        _playUrl = address.url;
        _player->play({.url = address.url,
                       .headers = address.headers,
                       .audioUrl = address.audioUrl,
                       .startMs = std::max<std::int64_t>(0, _work->durContentIndex.value_or(0)),
                       .speed = videoSpeed(),
                       .proxy = Http::settings().proxy});
        // Periodic saving counts from here, so opening an episode does not trigger a save of its
        // own.
        _lastSave = Clock::nowMs();
    } catch (const Cancelled&) {
        // Cancellation is passed on and not reported as a failed episode.
        throw;
    } catch (const std::exception& error) {
        failure = Utils::getExceptionMessage(error);
    }
    // A failure of a superseded load is dropped, or its text would appear under the episode that
    // replaced it.
    if (!failure || generation != _playGeneration) co_return;
    addLoadingInfo(*failure);
    setLoading(std::nullopt);
}

// The cached content is cleared so that playVideo() has to fetch a fresh address. It is called
// without an index, which keeps the stored position. That position is overwritten only from a
// loaded instance, since one still opening has no place worth keeping.
Task<> VideoPlayerModel::refreshContentUrl() {
    // The episode comes back where it was.
    if (_player->current() && _player->current()->loaded()) _work->durContentIndex = position();
    co_await whileAlive(this, ContentManage::clearContent(_work->copyWith()));
    co_await whileAlive(this, playVideo());
}

void VideoPlayerModel::onState(VideoPlayerState state) {
    _playerState = state;
    if (state == VideoPlayerState::videoparam) {
        if (_fullScreen)
            Q_EMIT playerUpdated();
        else
            updateVideoHeight();
    }
    // Started, also when paused before its first picture: the loading overlays go either way.
    if ((state == VideoPlayerState::playing || state == VideoPlayerState::paused) && _isLoading == true &&
        _player->current() && _player->current()->loaded())
        updateController();
    // There is no timer for saving: each state change of the player checks whether 30 seconds have
    // passed since the last save.
    if (Clock::nowMs() - _lastSave >= saveInterval) savePosition();
    if (state == VideoPlayerState::completed) {
        savePosition();
        // Not inside the instance's own signal: the next episode opens on that instance.
        QTimer::singleShot(0, this, &VideoPlayerModel::doPlayCompleted);
    }
    Q_EMIT playStateChanged();
}

void VideoPlayerModel::onError(const QString& text) {
    addLoadingInfo(text);
    // The player gave up: the loading text keeps the reason, and no spinner turns for nothing.
    if (_isLoading == true) setLoading(std::nullopt);
}

// Runs once per opened episode, because onState() calls it only while _isLoading is true and it is
// set to false here. The fields are all changed before the loading signals go out, so listeners
// see a finished state. While casting, the local player has done its part by opening the address:
// it is paused and the renderer takes over.
void VideoPlayerModel::updateController() {
    KorviVideoAdapter::videoStarted();
    _player->setSpeed(videoSpeed());
    _loadingInfo.clear();
    _lastTouchTime = Clock::nowMs();
    _isLoading = false;
    updateVideoHeight();
    savePosition();
    autoController();
    if (casting() && _playUrl) {
        _player->pause();
        launch(_cast->playAddress(*_playUrl, _videoTitle));
    }
    Q_EMIT loadingInfoChanged();
    Q_EMIT loadingChanged();
}

void VideoPlayerModel::doPlayCompleted() {
    // This looks at the whole chapter list; the end of the current road is caught by playVideo(),
    // which gives the same message.
    if (currentIndex() + 1 < std::int64_t(_work->chapterList().size()))
        launch(playVideo(currentIndex() + 1));
    else
        Utils::toast(QStringLiteral("已全部播放完毕"));
}

void VideoPlayerModel::updateVideoHeight() {
    const PlayerInstance* current = _player->current();
    const int width = current ? current->videoWidth().value_or(0) : 0;
    const int height = current ? current->videoHeight().value_or(0) : 0;
    // If either side is unknown, both fall back, so 1920 by 1080 stands in until real sizes
    // arrive. The ratio is long side to short side: a 1080 by 1920 video is portrait with about
    // 1.78.
    const double w = width > 0 && height > 0 ? width : 1920;
    const double h = width > 0 && height > 0 ? height : 1080;
    _portrait = h > w;
    _videoRatio = _portrait ? h / w : w / h;
    Q_EMIT videoHeightChanged();
}

void VideoPlayerModel::savePosition() {
    const PlayerInstance* current = _player->current();
    // Without a loaded instance and a known length the position says nothing, and saving it would
    // overwrite a good stored place.
    if (!current || !current->loaded() || !_player->getMaxLength()) return;
    _lastSave = Clock::nowMs();
    _work->durContentIndex = position();
    _work->lastReadTime = _lastSave;
    if (isMagnet()) return;  // a magnet's pseudo work is kept nowhere
    launch(FavoriteManage::updatePosition(*_work));
    // The work is passed by value into the coroutine's own frame, because this also runs from the
    // destructor and the write may finish after the model is gone. The lambda captures nothing, as
    // it is itself a temporary.
    launch([](SearchItem item) -> Task<> { co_await HistoryManage::update(std::move(item)); }(*_work));
}

// Three states: true while an episode opens, false once it plays, and empty when loading has
// stopped with a message left to read.
void VideoPlayerModel::setLoading(std::optional<bool> loading) {
    _isLoading = loading;
    Q_EMIT loadingChanged();
}

void VideoPlayerModel::addLoadingInfo(const QString& line) {
    _loadingInfo << line;
    Q_EMIT loadingInfoChanged();
}

// Kept between 0 and 1: 45000 of 60000 gives 0.75, a position past the end gives 1, and an unknown
// length gives 0.
double VideoPlayerModel::progress() const {
    const std::int64_t length = maxLength();
    if (length <= 0) return 0;
    const double value = double(position()) / double(length);
    return std::isfinite(value) && value > 0 ? std::min(value, 1.0) : 0;
}

// ---- the player region's controls ----

Task<> VideoPlayerModel::changeSpeed(double speed) {
    // Differences up to 0.1 count as the same speed, which also absorbs rounding; the panel closes
    // either way.
    if (std::abs(videoSpeed() - speed) > 0.1) {
        _work->playerSpeed = speed;
        _player->setSpeed(speed);
        sharedSpeed() = speed;
        setTipsText(QStringLiteral("倍速") + speedText(speed));
        Q_EMIT speedChanged();
    }
    closeSpeedPanel();
    co_return;
}

void VideoPlayerModel::openSpeedPanel() {
    if (_showSpeed) return;
    _showSpeed = true;
    // The speed panel takes the place of the controls, so both signals are needed.
    _showController = false;
    Q_EMIT controllerChanged();
    Q_EMIT speedPanelChanged();
}

void VideoPlayerModel::closeSpeedPanel() {
    _showSpeed = false;
    Q_EMIT speedPanelChanged();
}

void VideoPlayerModel::setFlipVideo(bool flip) {
    _flipVideo = flip;
    Q_EMIT flipChanged();
    Q_EMIT playerUpdated();
}

void VideoPlayerModel::zoom() {
    _lastTouchTime = Clock::nowMs();
    _player->aspectRatio = VideoAspect::next(_player->aspectRatio);
    _player->applyAspectRatio();
    setTipsText(VideoAspect::tip(_player->aspectRatio));
    displayController();
    Q_EMIT playerUpdated();
}

void VideoPlayerModel::screenRotation() {
    displayController();
    _fullScreen = !_fullScreen;
    Q_EMIT fullScreenChanged();
}

// Called on every touch and mouse move: the time and the timer are renewed each time, but the
// signal goes out only when the controls were hidden.
void VideoPlayerModel::displayController() {
    _lastTouchTime = Clock::nowMs();
    if (!_showController) {
        _showController = true;
        Q_EMIT controllerChanged();
    }
    autoController();
}

void VideoPlayerModel::autoController() {
    // One timer, started again by every touch: a moving mouse leaves no trail of timers.
    _hideTimer.start(hideAfterMs);
}

void VideoPlayerModel::hideController() {
    if (!_showController) return;
    _showController = false;
    Q_EMIT controllerChanged();
}

void VideoPlayerModel::toggleLock() {
    _controllerLocked = !_controllerLocked;
    // Locking hides the controls at once; unlocking leaves them hidden until the next touch.
    if (_controllerLocked) _showController = false;
    Q_EMIT controllerChanged();
}

void VideoPlayerModel::setTipsText(const QString& text) {
    _tipsText = text;
    _tipsTime = Clock::nowMs();
    Q_EMIT tipsChanged();
    QTimer::singleShot(tipMs, this, [this] {
        // Each tip starts its own timer, and only one that finds the latest tip old enough clears
        // it. With tips at 0 and 300 ms, the timer at 500 sees an age of 200 and leaves the text;
        // the one at 800 removes it.
        if (Clock::nowMs() - _tipsTime < tipMs) return;
        _tipsText.reset();
        Q_EMIT tipsChanged();
    });
}

// A passing double speed that leaves the shared speed untouched, so onLongPressEnd() can go back
// to it.
void VideoPlayerModel::onLongPress() {
    if (!casting() && _player->getIsPlaying()) _player->setSpeed(2.0);
}

void VideoPlayerModel::onLongPressEnd() {
    if (_player->current()) _player->setSpeed(videoSpeed());
}

void VideoPlayerModel::playOrPause() {
    if (casting())
        _cast->playOrPause();
    else if (_player->getIsPlaying())
        _player->pause();
    else
        _player->replay();
    displayController();
}

void VideoPlayerModel::seekBy(std::int64_t deltaMs) {
    // The renderer reports seconds: at 95 seconds a step of 10000 leads to 105000. The limits are
    // applied further on, in seekLocal(), for local playback.
    seekTo((casting() ? _cast->positionSeconds() * 1000 : position()) + deltaMs);
}

void VideoPlayerModel::seekTo(std::int64_t ms) {
    if (casting())
        launch(castSeek(ms));
    else
        seekLocal(ms);
    displayController();
}

void VideoPlayerModel::seekLocal(std::int64_t ms) {
    if (!_player->current()) return;
    // With a length of 60000, a target of 70000 becomes 60000 and -5000 becomes 0. While the
    // length is unknown, only the lower limit applies and 70000 passes as it is.
    const std::int64_t length = maxLength();
    _player->seek(std::clamp<std::int64_t>(ms, 0, length > 0 ? length : std::max<std::int64_t>(ms, 0)));
}

// ---- casting ----

CastController* VideoPlayerModel::cast() {
    // Created on the first request and wired once. casting() looks at _cast directly, so asking
    // whether a cast is running does not create a controller.
    if (_cast) return _cast;
    _cast = new CastController(this);
    connect(_cast, &CastController::castingChanged, this, [this] {
        displayController();
        Q_EMIT castingChanged();
    });
    connect(_cast, &CastController::stateChanged, this, &VideoPlayerModel::castStateChanged);
    connect(_cast, &CastController::episodeCompleted, this, &VideoPlayerModel::doPlayCompleted);
    // When casting ends, the local player moves to the place the renderer had reached and waits
    // there, paused.
    connect(_cast, &CastController::castingEnded, this, [this](std::int64_t ms) {
        seekLocal(ms);
        _player->pause();
    });
    return _cast;
}

bool VideoPlayerModel::casting() const { return _cast && _cast->casting(); }

Task<> VideoPlayerModel::castTo(DlnaRenderer renderer) {
    if (!_playUrl) co_return;
    // Paused before the position is read, so the renderer starts where the picture stopped. If no
    // address has been resolved yet, the method has already returned.
    _player->pause();
    const std::int64_t startMs = position();
    std::optional<QString> failure;
    try {
        co_await whileAlive(this, cast()->select(std::move(renderer), *_playUrl, _videoTitle, startMs));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = Utils::getExceptionMessage(error);
    }
    if (failure) Utils::toast(QStringLiteral("投屏失败.") + *failure);
}

Task<> VideoPlayerModel::castSeek(std::int64_t ms) {
    // If the renderer does not carry out the seek, or casting ended in the meantime, the local
    // player is moved instead.
    if (casting() && co_await whileAlive(this, _cast->seek(ms))) co_return;
    seekLocal(ms);
}

void VideoPlayerModel::setVolume(double volume) { _player->setVolume(volume); }

// ---- recommendations ----

Task<QByteArray> VideoPlayerModel::onDecrypt(SiteRule rule, QByteArray bytes, QString url) {
    if (!ImageDecrypt::hasScript(rule)) co_return bytes;
    std::optional<QString> failure;
    try {
        co_return co_await ImageDecrypt::run(rule, bytes, url, QStringLiteral("recommend"));
    } catch (const std::exception& error) {
        // The message is kept and shown after the handler, and the caller gets the bytes
        // unchanged, so a failing script does not end the image request with an exception.
        failure = QString::fromUtf8(error.what());
    }
    Utils::toast(u'!' + *failure + QStringLiteral(" - [recommend]"));
    co_return bytes;
}

Task<> VideoPlayerModel::loadRecommendItems() {
    if (!_rule.recommendRule) co_return;
    _recommendLoading = true;
    Q_EMIT recommendItemsChanged();
    try {
        const auto& chapters = _work->chapterList();
        const std::int64_t index = currentIndex();
        // Recommendations are asked for by the address of the current episode; without one no
        // request is made and the list stays as it was.
        const QString url = index >= 0 && index < std::int64_t(chapters.size())
                                ? chapters[size_t(index)].url.value_or(QString())
                                : QString();
        if (!url.isEmpty()) {
            const WorksResult result = co_await whileAlive(this, APIFromRule(_rule).recommend(url, _recommendPage));
            if (result.data && !result.data->empty()) {
                std::vector<std::shared_ptr<SearchItem>> page;
                for (const SearchItem& item : *result.data) page.push_back(std::make_shared<SearchItem>(item));
                // The first page replaces the list, later ones are appended. The page number rises
                // only after a page with items, so a page that failed is the one asked for next.
                if (_recommendPage == 1) _recommendItems.clear();
                _recommendItems.insert(_recommendItems.end(), page.begin(), page.end());
                ++_recommendPage;
                // A page of 20 or more suggests another; 19 items are taken as the last page.
                _recommendHasMore = page.size() >= 20;
            } else {
                _recommendHasMore = false;
            }
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // A page that fails shows nothing: the next scroll near the end tries again.
    }
    _recommendLoading = false;
    Q_EMIT recommendItemsChanged();
}

Task<> VideoPlayerModel::loadMoreRecommendItems() {
    if (_recommendLoading || !_recommendHasMore) co_return;
    co_await whileAlive(this, loadRecommendItems());
}

void VideoPlayerModel::onRecommendScrolled(int value, int maximum) {
    if (_recommendLoading) return;
    // Loading begins 200 before the end: with a maximum of 1000, from 800 on. A list too short to
    // scroll that far qualifies at once, and then _recommendHasMore decides.
    if (value >= maximum - 200) launch(loadMoreRecommendItems());
}
