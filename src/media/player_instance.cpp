/*
 * Wraps one instance of the player library, reached through the function table in _api. Options
 * and commands go straight to the library, while its reports come back by way of wake(), which
 * runs on a library thread and posts drain() to this object's thread, where events turn into
 * member values and signals. open() keeps the id of the loaded entry in _entry; together with
 * _begun and _observation it keeps late events of an earlier address from being taken for the
 * current one. forget() resets this state between addresses.
 */
#include "media/player_instance.h"

#include "http/http_settings.h"
#include "media/player_library.h"
#include "modules/player/player_interface.h"
#include "utils/debug_log.h"
#include "utils/proxy_text.h"

#include <QMetaObject>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// One setting shared by all instances, created on first use.
QString& audioOutput() {
    static QString output;
    return output;
}

// The usual reasons in our words; others in the library's.
QString endText(int code, const char* text) {
    switch (code) {
        case KORVI_PLAYER_ERROR_LOADING: return QStringLiteral("无法打开地址");
        case KORVI_PLAYER_ERROR_NOTHING_TO_PLAY: return QStringLiteral("没有可播放的音视频");
        case KORVI_PLAYER_ERROR_UNKNOWN_FORMAT: return QStringLiteral("无法识别的媒体格式");
        default: return QString::fromUtf8(text);
    }
}

// Rounds to the nearest millisecond, so 1.5 gives 1500. NaN and infinities become 0, because
// llround() has no defined result for them.
std::int64_t toMs(double seconds) { return std::isfinite(seconds) ? std::llround(seconds * 1000.0) : 0; }

// property() finds its branch by these names, so an entry added here needs one there. The format
// decides which field of the event carries the value: flag, number or integer.
constexpr std::pair<const char*, int> observed[] = {{"pause", KORVI_PLAYER_FLAG},
                                                    {"paused-for-cache", KORVI_PLAYER_FLAG},
                                                    {"eof-reached", KORVI_PLAYER_FLAG},
                                                    {"time-pos", KORVI_PLAYER_DOUBLE},
                                                    {"duration", KORVI_PLAYER_DOUBLE},
                                                    {"demuxer-cache-time", KORVI_PLAYER_DOUBLE},
                                                    {"video-params/w", KORVI_PLAYER_INT},
                                                    {"video-params/h", KORVI_PLAYER_INT},
                                                    {"video-params/aspect", KORVI_PLAYER_DOUBLE},
                                                    {"volume", KORVI_PLAYER_DOUBLE}};

}  // namespace

// Read in the constructor, so instances that already exist keep their output.
void PlayerInstance::setAudioOutput(const QString& output) { audioOutput() = output; }

PlayerInstance::PlayerInstance(QObject* parent) : QObject(parent), _api(&PlayerLibrary::api()) {
    // Whole seconds, and never 0: a count of 15500 gives 15, and 400 gives 1.
    const QByteArray timeout = QByteArray::number(std::max<qint64>(1, Http::settings().receiveTimeout.count() / 1000));
    const QByteArray audio = audioOutput().toUtf8();
    // No configuration, script, helper program or local side file of the library's own: it plays what it is
    // given and draws into our frames.
    std::vector<std::pair<const char*, QByteArray>> options = {
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osd-level", "0"},
        {"audio-file-auto", "no"},
        {"sub-auto", "no"},
        {"cover-art-auto", "no"},
        {"audio-display", "no"},
        {"load-unsafe-playlists", "no"},
        {"network-timeout", timeout},
        // Without a sound device that opens, playing goes on silently: the time runs and the next episode follows.
        {"audio-fallback-to-null", "yes"},
    };
    // With no output set, the choice is left to the library.
    if (!audio.isEmpty()) options.push_back({"ao", audio});
    // These arrays point into the byte arrays of `options`, which therefore must stay unchanged
    // until create() has returned.
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (const auto& [name, value] : options) {
        names.push_back(name);
        values.push_back(value.constData());
    }
    char error[256] = {};
    _player = _api->create(names.data(), values.data(), names.size(), error, sizeof error);
    // The buffer starts zeroed, so its first character tells whether a reason was written.
    // Throwing from the constructor skips the destructor, so destroy() is not called with a null
    // player.
    if (!_player) throw std::runtime_error(error[0] ? error : "播放器无法创建");
    char agent[512] = {};
    // Kept so that open() can put the library's own user agent back after an address that brought
    // another. It stays empty if the library gives none.
    if (_api->get_text(_player, "user-agent", agent, sizeof agent) >= 0) _defaultUserAgent = QString::fromUtf8(agent);
    _api->set_wakeup(_player, &PlayerInstance::wake, this);
    // The library wakes once until its queue is read: what it queued before there was anyone to wake is read now.
    wake(this);
}

PlayerInstance::~PlayerInstance() {
    _api->destroy(_player);  // no wake-up runs once it returned
}

void PlayerInstance::wake(void* context) {
    // On one of the library's threads. The instance lives: destroy() waits for a wake-up in progress.
    auto* self = static_cast<PlayerInstance*>(context);
    // One posted drain() reads the whole queue, so further wake-ups add nothing until it has
    // begun.
    if (self->_wakePosted.exchange(true)) return;
    // Queued, so the events are handled on this object's thread. Having the object as context
    // drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(self, [self] { self->drain(); }, Qt::QueuedConnection);
}

void PlayerInstance::setOptionText(const char* name, const QString& value) {
    _api->set_text(_player, name, value.toUtf8().constData());
}

// Converts all values before taking pointers to them; both vectors live until set_list() has
// returned. An empty list clears what the previous address had set.
void PlayerInstance::setOptionList(const char* name, const QStringList& values) {
    std::vector<QByteArray> bytes;
    for (const QString& value : values) bytes.push_back(value.toUtf8());
    std::vector<const char*> pointers;
    pointers.reserve(bytes.size());
    for (const QByteArray& value : bytes) pointers.push_back(value.constData());
    _api->set_list(_player, name, pointers.data(), pointers.size());
}

// Throws when the library refuses the address. _entry is then still 0, as after stop().
void PlayerInstance::open(const PlayRequest& request) {
    stop();
    // Every option of an address is set each time, to the library's own where the address has none: an instance
    // keeps its options from one address to the next.
    // A Referer travels with the other fields: the library's own option, once set, can only be emptied, and an
    // empty one is still sent.
    QString userAgent = _defaultUserAgent;
    QStringList fields;
    for (const auto& [name, value] : request.headers) {
        // The user agent has an option of its own and is kept out of the field list. If it is
        // given more than once, the last one counts.
        if (name.compare(u"user-agent", Qt::CaseInsensitive) == 0)
            userAgent = value;
        else
            fields << name + QStringLiteral(": ") + value;
    }
    setOptionText("user-agent", userAgent);
    setOptionList("http-header-fields", fields);
    QString httpProxy;
    if (!request.proxy.trimmed().isEmpty()) {
        try {
            const std::optional<ProxyAddress> proxy = parseProxyText(request.proxy);
            // Only an HTTP proxy is handed on. With another kind the address plays without a proxy
            // and a warning is logged.
            if (proxy && proxy->kind == ProxyAddress::Kind::Http)
                httpProxy = QStringLiteral("http://%1:%2").arg(proxy->host).arg(proxy->port);
            else if (proxy)
                debugLog().addWarn(QStringLiteral("视频播放不支持 SOCKS5 代理"));
        } catch (const ProxyTextError&) {
            // The network settings page refuses such a text; an older stored one plays without a proxy.
        }
    }
    // Set even when empty, since the previous address may have left a proxy behind.
    setOptionText("http-proxy", httpProxy);
    setOptionList("audio-files", request.audioUrl ? QStringList{*request.audioUrl} : QStringList{});
    // The option takes seconds: 90500 ms becomes "90.500". "none" undoes the start of the previous
    // address.
    setOptionText("start", request.startMs > 0 ? QString::number(double(request.startMs) / 1000.0, 'f', 3)
                                               : QStringLiteral("none"));
    _api->set_double(_player, "speed", request.speed > 0 ? request.speed : 1.0);
    // The pause flag also carries over between addresses, so it is cleared before loading.
    setPaused(false);
    const std::int64_t entry = _api->load(_player, request.url.toUtf8().constData());
    if (entry < 0) throw std::runtime_error(std::string("播放失败: ") + _api->error_text(int(entry)));
    // The events of this entry are read by a later drain() on this thread, so the id is in place
    // before any of them is looked at.
    _entry = entry;
}

void PlayerInstance::stop() {
    // 0 means that nothing is open, so a repeated stop sends no command.
    if (_entry == 0) return;
    const char* command[] = {"stop", nullptr};
    _api->command(_player, command);
    forget();
}

// Resets the values without emitting signals. _paused and _volume are left alone, since they
// belong to the instance and not to the address. _observation keeps its number, so that the next
// one differs.
void PlayerInstance::forget() {
    if (_observation) _api->unobserve(_player, _observation);
    _entry = 0;
    _begun = false;
    _loaded = _started = _buffering = _completed = false;
    _positionMs = _durationMs = _bufferedMs = 0;
    _width = _height = std::nullopt;
    _aspect = std::nullopt;
}

void PlayerInstance::observeAnew() {
    if (_observation) _api->unobserve(_player, _observation);
    // A fresh number for each entry: after 1 comes 2, and a property event still queued under 1
    // then fails the comparison in drain().
    ++_observation;
    for (const auto& [name, format] : observed) _api->observe(_player, _observation, name, format);
}

void PlayerInstance::drain() {
    // Cleared before the queue is read. A wake-up during the loop then posts another drain();
    // cleared afterwards, it could be lost along with its events.
    _wakePosted = false;
    for (;;) {
        const KorviPlayerEvent* event = _api->next_event(_player);
        if (event->kind == KORVI_PLAYER_EVENT_NONE || event->kind == KORVI_PLAYER_EVENT_SHUTDOWN) break;
        switch (event->kind) {
            case KORVI_PLAYER_EVENT_START:
                // Until the start of the awaited entry is seen, _begun stays false and the
                // branches below ignore what the previous one left in the queue.
                if (event->id == _entry && !_begun) {
                    _begun = true;
                    observeAnew();
                }
                break;
            case KORVI_PLAYER_EVENT_LOADED:
                if (_begun) _loaded = true;
                break;
            case KORVI_PLAYER_EVENT_RESTART:
                // No id is compared for this event, so _begun alone guards it. The signal goes out
                // on each restart, even when _started is already true.
                if (!_begun) break;
                _started = true;
                Q_EMIT startedChanged();
                break;
            case KORVI_PLAYER_EVENT_END:
                if (!_begun || event->id != _entry) break;
                if (event->reason == KORVI_PLAYER_END_REDIRECT && event->inserted > 0) {
                    // A playlist: its first entry plays in its place.
                    _entry = event->inserted;
                    // The start event of the inserted entry sets it again and renews the
                    // observation under a new number.
                    _begun = false;
                } else if (event->reason == KORVI_PLAYER_END_ERROR) {
                    Q_EMIT failed(QStringLiteral("播放失败: ") + endText(int(event->integer), event->text));
                } else if (event->reason == KORVI_PLAYER_END_EOF && !_completed) {
                    _completed = true;
                    Q_EMIT completedChanged();
                }
                break;
            case KORVI_PLAYER_EVENT_PROPERTY:
                if (_begun && event->id == std::int64_t(_observation)) property(*event);
                break;
            default: break;
        }
    }
    // Asked after the loop, so nothing is announced if a signal handler has stopped playback
    // meanwhile. It does not promise a new picture; the result of render() tells that.
    if (_begun) Q_EMIT frameDue();
}

void PlayerInstance::property(const KorviPlayerEvent& event) {
    const char* name = event.name;
    // An event without a format means that the property has no value at present. Times then fall
    // back to 0, flags to false, and the picture's measures to none.
    const bool has = event.format != KORVI_PLAYER_NONE;
    if (!std::strcmp(name, "pause")) {
        if (_paused != bool(event.flag)) {
            _paused = event.flag;
            Q_EMIT pausedChanged();
        }
    } else if (!std::strcmp(name, "paused-for-cache")) {
        if (_buffering != (has && event.flag)) {
            _buffering = has && event.flag;
            Q_EMIT bufferingChanged();
        }
    } else if (!std::strcmp(name, "eof-reached")) {
        // This can also turn false again, for instance after seeking back from the end, so a
        // receiver of the signal has to ask completed().
        if (_completed != (has && event.flag)) {
            _completed = has && event.flag;
            Q_EMIT completedChanged();
        }
    } else if (!std::strcmp(name, "time-pos")) {
        _positionMs = has ? std::max<std::int64_t>(0, toMs(event.number)) : 0;
        Q_EMIT positionChanged();
    } else if (!std::strcmp(name, "duration")) {
        _durationMs = has ? std::max<std::int64_t>(0, toMs(event.number)) : 0;
        Q_EMIT durationChanged();
    } else if (!std::strcmp(name, "demuxer-cache-time")) {
        // Changes without a signal, so a reader has to ask for it.
        _bufferedMs = has ? std::max<std::int64_t>(0, toMs(event.number)) : 0;
    } else if (!std::strcmp(name, "volume")) {
        if (has) _volume = event.number;
    } else if (!std::strcmp(name, "video-params/w")) {
        // Width, height and aspect arrive as three events with a signal each, so a receiver may
        // briefly see a new width beside the old height.
        _width = has ? std::optional(int(event.integer)) : std::nullopt;
        Q_EMIT videoParamsChanged();
    } else if (!std::strcmp(name, "video-params/h")) {
        _height = has ? std::optional(int(event.integer)) : std::nullopt;
        Q_EMIT videoParamsChanged();
    } else if (!std::strcmp(name, "video-params/aspect")) {
        _aspect = has ? std::optional(event.number) : std::nullopt;
        Q_EMIT videoParamsChanged();
    }
}

// Disconnects first, so that nothing the player still reports reaches the owner, and then pauses
// to silence it at once. Deletion waits for the event loop, which allows a call from within one of
// the player's own signals. The player must not be null.
void PlayerInstance::retire(PlayerInstance* player, const QObject* owner) {
    player->disconnect(owner);
    player->setPaused(true);
    player->deleteLater();
}

void PlayerInstance::setPaused(bool paused) {
    // Known at once; the library's own report of it changes nothing then.
    _paused = paused;
    _api->set_flag(_player, "pause", paused);
}

void PlayerInstance::seek(std::int64_t ms) {
    // Seconds with three decimals: 1500 gives "1.500", and a negative position gives "0.000".
    const QByteArray seconds = QByteArray::number(double(std::max<std::int64_t>(0, ms)) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), "absolute", nullptr};
    _api->command(_player, command);
}

void PlayerInstance::setSpeed(double speed) { _api->set_double(_player, "speed", speed); }

void PlayerInstance::setVolume(double volume) {
    // Stored at once, without waiting for the library's report; 130 becomes 100.
    _volume = std::clamp(volume, 0.0, 100.0);
    _api->set_double(_player, "volume", _volume);
}

// 0 lets the picture fill the target without keeping its shape, a positive number forces that
// ratio, and a negative one returns to the ratio of the video itself.
void PlayerInstance::setDisplayRatio(double ratio) {
    _api->set_flag(_player, "keepaspect", ratio != 0);
    if (ratio > 0)
        _api->set_double(_player, "video-aspect-override", ratio);
    else
        _api->set_text(_player, "video-aspect-override", "-1");
}

bool PlayerInstance::render(QImage& target, bool force) {
    // The library writes straight into the image's memory, so the pixel layout has to be this one.
    // The caller provides the image in the size it wants drawn.
    if (target.isNull() || target.format() != QImage::Format_RGB32) return false;
    // bits() detaches an image that shares its data, so copies held elsewhere are not drawn over.
    // A result of 0 and an error code both come back as false.
    return _api->render(_player, target.width(), target.height(), size_t(target.bytesPerLine()), target.bits(), force) >
           0;
}
