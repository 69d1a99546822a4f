#include "media/mpv_audio_player.h"

#include "http/http_settings.h"
#include "media/player_instance.h"
#include "media/video_address.h"

#include <stdexcept>
#include <utility>

MpvAudioPlayer::~MpvAudioPlayer() {
    release();
    if (_instance) PlayerInstance::retire(std::exchange(_instance, nullptr), this);
}

void MpvAudioPlayer::release() {
    if (_opening) _opening->fail(std::make_exception_ptr(Cancelled{}));  // another address took its place
    _opening.reset();
    if (!_current) return;
    std::exchange(_current, nullptr)->stop();
    updatePlaying();
}

PlayerInstance* MpvAudioPlayer::instance() {
    if (_instance) return _instance;
    auto* player = new PlayerInstance(this);  // throws when the player module cannot be had
    // A stopped instance reports nothing, so whatever it reports is of the address being played.
    connect(player, &PlayerInstance::startedChanged, this, [this] {
        if (_opening) _opening->complete(true);
        updatePlaying();
    });
    connect(player, &PlayerInstance::failed, this, [this](const QString& text) {
        if (_opening) _opening->fail(std::make_exception_ptr(std::runtime_error(text.toStdString())));
        updatePlaying();
    });
    connect(player, &PlayerInstance::pausedChanged, this, &MpvAudioPlayer::updatePlaying);
    connect(player, &PlayerInstance::bufferingChanged, this, &MpvAudioPlayer::updatePlaying);
    connect(player, &PlayerInstance::completedChanged, this, [this, player] {
        updatePlaying();
        if (player->completed()) Q_EMIT completed();
    });
    connect(player, &PlayerInstance::positionChanged, this,
            [this, player] { Q_EMIT positionChanged(player->positionMs()); });
    connect(player, &PlayerInstance::durationChanged, this,
            [this, player] { Q_EMIT durationChanged(player->durationMs()); });
    _instance = player;
    return player;
}

Task<> MpvAudioPlayer::open(QString url, HeaderList headers) {
    if (!VideoAddresses::isNetworkStream(url)) throw std::runtime_error("无法打开地址");
    release();
    PlayerInstance* player = instance();
    player->open(
        {.url = url, .headers = VideoAddresses::safeHeaders(headers), .speed = _rate, .proxy = Http::settings().proxy});
    // Its reports come through the event loop, never before this awaits them.
    _current = player;
    _opening.emplace();
    const Completion<bool> opened = *_opening;
    co_await opened;
    if (_opening) _opening.reset();
}

void MpvAudioPlayer::updatePlaying() {
    const bool playing = _current && _current->playing();
    if (playing == _playing) return;
    _playing = playing;
    Q_EMIT playingChanged(playing);
}

// The instance knows a pause it was told at once and reports none: the change is told here.
void MpvAudioPlayer::play() {
    if (_current) _current->setPaused(false);
    updatePlaying();
}

void MpvAudioPlayer::pause() {
    if (_current) _current->setPaused(true);
    updatePlaying();
}

// Stopped for good, the instance goes too: the media library keeps no threads for audio that nobody plays.
void MpvAudioPlayer::stop() {
    release();
    if (_instance) PlayerInstance::retire(std::exchange(_instance, nullptr), this);
}

void MpvAudioPlayer::seek(std::int64_t ms) {
    if (_current) _current->seek(std::max<std::int64_t>(0, ms));
}

void MpvAudioPlayer::setRate(double rate) {
    _rate = rate > 0 ? rate : 1.0;
    if (_current) _current->setSpeed(_rate);
}

std::int64_t MpvAudioPlayer::position() const { return _current ? _current->positionMs() : 0; }
std::int64_t MpvAudioPlayer::duration() const { return _current ? _current->durationMs() : 0; }
std::int64_t MpvAudioPlayer::buffered() const { return _current ? _current->bufferedMs() : 0; }
