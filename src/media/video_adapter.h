// The video player adapter: the display modes and player states that the video page shows, and the media
// implementation that plays one address after another on one playback instance.
#pragma once
#include "media/player_instance.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

enum class VideoPlayerState { initing, videoparam, playing, paused, buffering, completed, stopped };

// Display modes in their declaration order.
enum class VideoAspectRatio { autoRatio, full, a43, a169, a916, a1610, vcd, a54, a32, a2k, a4k, a2512, aHDTV };

namespace VideoAspect {
// The mode that the zoom button steps to: auto, fill, 16:9, 4:3, then the others in order, and back to auto.
VideoAspectRatio next(VideoAspectRatio mode);
QString tip(VideoAspectRatio mode);
// The ratio the mode keeps, 0 to fill the region, none for auto (the video's own).
std::optional<double> ratio(VideoAspectRatio mode);
}  // namespace VideoAspect

class KorviVideoAdapter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    VideoAspectRatio aspectRatio = VideoAspectRatio::autoRatio;
    bool isDisposed() const { return _disposed; }

    // The video's own ratio; 16/9 while it is not known.
    virtual double getAspectRatio() const { return 16.0 / 9.0; }
    // The ratio of the current mode: the video's own in auto, 0 to fill.
    double getCurrentAspectRatio() const;

    // Ends the adapter for good: the current playback stops.
    virtual void dispose() { _disposed = true; }

    // Called when a video starts playing; the background audio stops through it once that player exists.
    static void setVideoStartedHook(std::function<void()> hook);
    static void videoStarted();

Q_SIGNALS:
    void stateChanged(VideoPlayerState state);
    void errorOccurred(const QString& text);

private:
    bool _disposed = false;
};

class KorviKitPlayer : public KorviVideoAdapter {
    Q_OBJECT
public:
    using KorviVideoAdapter::KorviVideoAdapter;

    // Opens the address in place of the current one, on the instance made for the first. Throws when the address
    // is no network stream or the instance cannot start; later failures come as errorOccurred.
    void play(PlayRequest request);
    // Stops the current address; the instance waits for the next one.
    void disposeCurrent();
    // Stops and frees the instance for good.
    void dispose() override;

    // The instance while an address is open on it, or none.
    PlayerInstance* current() const { return _current; }

    void seek(std::int64_t ms);
    std::int64_t getMaxLength() const;
    std::int64_t getPosition() const;
    bool getIsPlaying() const;
    void pause();
    void replay();
    void setSpeed(double speed);
    double speed() const { return _speed; }
    void setVolume(double volume);
    double volume() const { return _volume; }

    double getAspectRatio() const override;
    // Hands the current mode to the instance, which fits the picture by it.
    void applyAspectRatio();

Q_SIGNALS:
    void instanceChanged();  // an address opened on the instance, or none is open
    void progressChanged();  // position or duration

private:
    void sendState(VideoPlayerState state);
    // The instance, made and wired to this adapter on first use.
    PlayerInstance* instance();

    QPointer<PlayerInstance> _instance;  // a child
    QPointer<PlayerInstance> _current;   // _instance while an address is open
    double _speed = 1.0;
    double _volume = 100;
};
