// One playback instance of the player module on the event loop: plays one address after another, reports the
// current address's state and properties as signals, and draws its frames into images. An instance is kept for
// the next address rather than made anew: the media library's threads and buffers are made once.
#pragma once
#include "http/http_types.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <optional>

struct KorviPlayer;
struct KorviPlayerApi;
struct KorviPlayerEvent;

// What to open. The addresses must have passed VideoAddresses::isNetworkStream.
struct PlayRequest {
    QString url;
    HeaderList headers;
    std::optional<QString> audioUrl;
    std::int64_t startMs = 0;
    double speed = 1.0;
    QString proxy;  // the stored proxy setting as written; only an HTTP proxy is handed on
};

class PlayerInstance : public QObject {
    Q_OBJECT
public:
    // Throws with the reason when the module cannot be loaded or the instance cannot start.
    explicit PlayerInstance(QObject* parent = nullptr);
    // Stops at once; no signal comes afterwards.
    ~PlayerInstance() override;

    // Where sound goes: the library's choice (empty) or a named output; tests use "null".
    static void setAudioOutput(const QString& output);

    // Plays the address in place of the one before, with only its own headers, proxy, audio track and start:
    // nothing of the earlier address is reported afterwards. Throws when the library refuses it.
    void open(const PlayRequest& request);
    // Ends the current address; the instance stays for the next one and reports nothing until then.
    void stop();

    std::int64_t positionMs() const { return _positionMs; }
    std::int64_t durationMs() const { return _durationMs; }
    std::int64_t bufferedMs() const { return _bufferedMs; }
    bool loaded() const { return _loaded; }
    bool paused() const { return _paused; }
    bool buffering() const { return _buffering; }
    bool completed() const { return _completed; }
    // Playing: loaded, started, and neither paused, waiting for data, nor at the end.
    bool playing() const { return _started && !_paused && !_buffering && !_completed; }
    std::optional<int> videoWidth() const { return _width; }
    std::optional<int> videoHeight() const { return _height; }
    std::optional<double> videoAspect() const { return _aspect; }
    double volume() const { return _volume; }

    void setPaused(bool paused);
    void seek(std::int64_t ms);
    void setSpeed(double speed);
    void setVolume(double volume);  // 0 to 100
    // How the picture fills the frame: a display ratio to keep, 0 to stretch it, below 0 its own.
    void setDisplayRatio(double ratio);

    // Draws the current frame into `target` (Format_RGB32) when a new one is due, or always with `force`;
    // whether it drew.
    bool render(QImage& target, bool force = false);

    // Ends an instance that its owner replaces or drops: silenced for `owner` and paused at once, freed
    // once its own signal (which may have led here) has returned.
    static void retire(PlayerInstance* player, const QObject* owner);

Q_SIGNALS:
    void videoParamsChanged();
    void startedChanged();  // playback started or restarted after a seek
    void pausedChanged();
    void bufferingChanged();
    void completedChanged();
    void positionChanged();
    void durationChanged();
    void failed(const QString& text);
    void frameDue();

private:
    static void wake(void* context);
    void drain();
    // Back to what an instance knows before an address has begun.
    void forget();
    // Observes the properties anew, so that their first reports are of the address that has just begun.
    void observeAnew();
    void property(const KorviPlayerEvent& event);
    void setOptionText(const char* name, const QString& value);
    void setOptionList(const char* name, const QStringList& values);

    const KorviPlayerApi* _api = nullptr;
    KorviPlayer* _player = nullptr;
    std::atomic<bool> _wakePosted{false};
    QString _defaultUserAgent;       // the library's own, for addresses whose site names none
    std::int64_t _entry = 0;         // the library's entry of the current address; 0 for none
    bool _begun = false;             // whether that entry has begun: until then, every event is of an earlier one
    std::uint64_t _observation = 0;  // the id of the properties' current observation
    bool _loaded = false;
    bool _started = false;
    bool _paused = false;
    bool _buffering = false;
    bool _completed = false;
    std::int64_t _positionMs = 0;
    std::int64_t _durationMs = 0;
    std::int64_t _bufferedMs = 0;
    std::optional<int> _width;
    std::optional<int> _height;
    std::optional<double> _aspect;
    double _volume = 100;
};
