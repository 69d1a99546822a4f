// What the background audio handler asks of a player: open one address after another, play, pause,
// seek, take a rate, and say where it stands. The program's player is libmpv behind the player module;
// tests may hand the handler a player of their own.
#pragma once
#include "http/http_types.h"
#include "utils/task.h"

#include <QObject>
#include <cstdint>

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the address with its request headers and starts it; completes once the media is open, and
    // throws with the reason when it cannot be.
    virtual Task<> open(QString url, HeaderList headers) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(std::int64_t ms) = 0;
    virtual void setRate(double rate) = 0;

    virtual bool playing() const = 0;
    virtual std::int64_t position() const = 0;  // ms
    virtual std::int64_t duration() const = 0;  // ms; 0 while unknown
    virtual std::int64_t buffered() const = 0;  // ms
    virtual double rate() const = 0;

Q_SIGNALS:
    void playingChanged(bool playing);  // only on a change
    void positionChanged(std::int64_t ms);
    void durationChanged(std::int64_t ms);
    void completed();  // the open media played to its end
};
