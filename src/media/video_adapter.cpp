/*
 * Turns a playback instance's signals into the states and progress that a video page follows, and
 * its controls into calls on that instance. The player holds two pointers to one object: _instance
 * lasts from the first play() to dispose(), while _current is set only as long as an address is
 * open. Controls and getters go through _current, so with nothing open they do nothing, store a
 * value for later or return a default. Display modes come from a table that the adapter reads
 * whenever it needs a ratio.
 */
#include "media/video_adapter.h"

#include "media/video_address.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace VideoAspect {

namespace {

struct Mode {
    VideoAspectRatio mode;
    const char16_t* tip;
    double ratio;  // -1: the video's own
};

// The ratios as the display modes have always had them (2K is 2048/1080, not 17/9).
constexpr std::array<Mode, 13> modes = {{
    {VideoAspectRatio::autoRatio, u"自动", -1},
    {VideoAspectRatio::full, u"充满", 0},
    {VideoAspectRatio::a43, u"4 : 3", 4.0 / 3.0},
    {VideoAspectRatio::a169, u"16 : 9", 16.0 / 9.0},
    {VideoAspectRatio::a916, u"9 : 16", 0.5625},
    {VideoAspectRatio::a1610, u"16 : 10", 1.6},
    {VideoAspectRatio::vcd, u"11 : 9 (VCD)", 1.222222222},
    {VideoAspectRatio::a54, u"5 : 4", 1.25},
    {VideoAspectRatio::a32, u"3 : 2", 1.5},
    {VideoAspectRatio::a2k, u"17 : 9 (2K/4K)", 1.8962963},
    {VideoAspectRatio::a4k, u"19 : 8 (4K-)", 2.386946387},
    {VideoAspectRatio::a2512, u"25 : 12", 2.0833333},
    {VideoAspectRatio::aHDTV, u"15 : 8 (UHDTV)", 1.875},
}};

// 16:9 stands before 4:3 here, unlike in the enum, so stepping needs a list of its own. A mode
// left out of it would step to auto.
constexpr std::array cycle = {VideoAspectRatio::autoRatio, VideoAspectRatio::full, VideoAspectRatio::a169,
                              VideoAspectRatio::a43,       VideoAspectRatio::a916, VideoAspectRatio::a1610,
                              VideoAspectRatio::vcd,       VideoAspectRatio::a54,  VideoAspectRatio::a32,
                              VideoAspectRatio::a2k,       VideoAspectRatio::a4k,  VideoAspectRatio::a2512,
                              VideoAspectRatio::aHDTV};

// Indexes by the enum's value without a search, so the table's rows must keep the enum's order:
// a169 has the value 3 and reads the fourth row.
const Mode& of(VideoAspectRatio mode) { return modes[size_t(mode)]; }

}  // namespace

VideoAspectRatio next(VideoAspectRatio mode) {
    // The remainder closes the circle: aHDTV at index 12 gives 13 % 13 = 0, which is auto.
    for (size_t i = 0; i < cycle.size(); ++i)
        if (cycle[i] == mode) return cycle[(i + 1) % cycle.size()];
    return VideoAspectRatio::autoRatio;
}

QString tip(VideoAspectRatio mode) { return QString::fromUtf16(of(mode).tip); }

std::optional<double> ratio(VideoAspectRatio mode) {
    const double value = of(mode).ratio;
    // Only a negative ratio becomes none. The 0 of the fill mode passes as a real value, so a
    // caller's value_or() does not replace it.
    return value < 0 ? std::nullopt : std::optional(value);
}

}  // namespace VideoAspect

namespace {
// A static inside a function is built on first use, so the hook can be set from any other static's
// initialisation.
std::function<void()>& startedHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

double KorviVideoAdapter::getCurrentAspectRatio() const {
    return VideoAspect::ratio(aspectRatio).value_or(getAspectRatio());
}

void KorviVideoAdapter::setVideoStartedHook(std::function<void()> hook) { startedHook() = std::move(hook); }

void KorviVideoAdapter::videoStarted() {
    // Calling an empty std::function throws, hence the test before the call.
    if (startedHook()) startedHook()();
}

PlayerInstance* KorviKitPlayer::instance() {
    // Returning early also keeps the connections below single; wiring the same instance again
    // would send each state twice.
    if (_instance) return _instance;
    auto* player = new PlayerInstance(this);
    connect(player, &PlayerInstance::videoParamsChanged, this, [this, player] {
        // Width and height are separate optionals, so the state waits until both are known.
        if (player->videoWidth() && player->videoHeight()) sendState(VideoPlayerState::videoparam);
    });
    connect(player, &PlayerInstance::startedChanged, this,
            [this, player] { sendState(player->paused() ? VideoPlayerState::paused : VideoPlayerState::playing); });
    connect(player, &PlayerInstance::pausedChanged, this, [this, player] {
        // A pause change at the end of the video is not passed on, so completed is not replaced by
        // paused or playing.
        if (!player->completed()) sendState(player->paused() ? VideoPlayerState::paused : VideoPlayerState::playing);
    });
    connect(player, &PlayerInstance::bufferingChanged, this, [this, player] {
        // When buffering ends, the state falls back to what the pause flag says, since a video can
        // be paused while it waits for data.
        sendState(player->buffering() ? VideoPlayerState::buffering
                                      : (player->paused() ? VideoPlayerState::paused : VideoPlayerState::playing));
    });
    connect(player, &PlayerInstance::completedChanged, this, [this, player] {
        if (player->completed()) sendState(VideoPlayerState::completed);
    });
    connect(player, &PlayerInstance::positionChanged, this, &KorviKitPlayer::progressChanged);
    connect(player, &PlayerInstance::durationChanged, this, &KorviKitPlayer::progressChanged);
    connect(player, &PlayerInstance::failed, this, &KorviKitPlayer::errorOccurred);
    _instance = player;
    return player;
}

void KorviKitPlayer::play(PlayRequest request) {
    if (isDisposed()) throw std::runtime_error("播放器已关闭");
    // Both addresses are checked before disposeCurrent(), so a refused one leaves the current
    // video playing.
    if (!VideoAddresses::isNetworkStream(request.url))
        throw std::runtime_error("只能播放网络地址: " + request.url.toStdString());
    if (request.audioUrl && !VideoAddresses::isNetworkStream(*request.audioUrl))
        throw std::runtime_error("只能播放网络地址: " + request.audioUrl->toStdString());
    request.headers = VideoAddresses::safeHeaders(request.headers);
    disposeCurrent();
    PlayerInstance* player = instance();
    // A speed of 0 or below becomes 1.0, both in the request and in _speed, so speed() agrees with
    // what is opened.
    request.speed = _speed = request.speed > 0 ? request.speed : 1.0;
    player->setVolume(_volume);
    // Must come before applyAspectRatio(), which does nothing while _current is null.
    _current = player;
    applyAspectRatio();
    try {
        player->open(request);
    } catch (...) {
        // The instance stays in _instance for another try, but the controls must not reach it
        // while no address is open.
        _current = nullptr;
        throw;
    }
    Q_EMIT instanceChanged();
}

void KorviKitPlayer::disposeCurrent() {
    if (!_current) return;
    // _current is cleared before stop() runs and before the signal, so a slot that asks current()
    // already gets null.
    std::exchange(_current, nullptr)->stop();
    Q_EMIT instanceChanged();
}

void KorviKitPlayer::dispose() {
    disposeCurrent();
    // Clearing _instance as it is handed over makes a second dispose() find nothing to retire.
    if (_instance) PlayerInstance::retire(std::exchange(_instance, nullptr), this);
    KorviVideoAdapter::dispose();
}

void KorviKitPlayer::sendState(VideoPlayerState state) { Q_EMIT stateChanged(state); }

void KorviKitPlayer::seek(std::int64_t ms) {
    if (_current) _current->seek(ms);
}

std::int64_t KorviKitPlayer::getMaxLength() const { return _current ? _current->durationMs() : 0; }

std::int64_t KorviKitPlayer::getPosition() const { return _current ? _current->positionMs() : 0; }

bool KorviKitPlayer::getIsPlaying() const { return _current && _current->playing(); }

void KorviKitPlayer::pause() {
    if (_current && !_current->paused() && !_current->completed()) {
        _current->setPaused(true);
        sendState(VideoPlayerState::paused);
    }
}

void KorviKitPlayer::replay() {
    if (!_current) return;
    // At the end it starts again from 0; a video paused at 30 seconds goes on from there.
    if (_current->completed()) _current->seek(0);
    if (_current->paused()) _current->setPaused(false);
    sendState(VideoPlayerState::playing);
}

void KorviKitPlayer::setSpeed(double speed) {
    // Kept even with nothing open, but the next play() replaces it with its request's speed.
    _speed = speed;
    if (_current) _current->setSpeed(speed);
}

void KorviKitPlayer::setVolume(double volume) {
    // 150 becomes 100 and -5 becomes 0. Unlike the speed, the stored volume is applied again by
    // play().
    _volume = std::clamp(volume, 0.0, 100.0);
    if (_current) _current->setVolume(_volume);
}

double KorviKitPlayer::getAspectRatio() const {
    if (!_current) return 16.0 / 9.0;
    const std::optional<double> aspect = _current->videoAspect();
    // An unknown, zero or negative aspect gives 16/9, so callers get a positive ratio.
    if (!aspect || *aspect <= 0) return 16.0 / 9.0;
    if (*aspect != 1.0) return *aspect;
    // A square aspect is believed only with a known size; the library reports 1 before it knows one.
    const bool sized = _current->videoWidth().value_or(0) > 0 && _current->videoHeight().value_or(0) > 0;
    return sized ? 1.0 : 16.0 / 9.0;
}

// Setting aspectRatio alone does not reach the instance; this must be called after it. Auto sends
// -1, fill 0 and 4:3 about 1.333.
void KorviKitPlayer::applyAspectRatio() {
    if (!_current) return;
    // Auto keeps the picture's own ratio, which the library knows as soon as there is a picture to draw.
    _current->setDisplayRatio(VideoAspect::ratio(aspectRatio).value_or(-1));
}
