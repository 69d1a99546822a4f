// A player for the audio handler's tests: it records what it is told, opens at once (or fails when told
// to), and reaches a position or the end when the test says so.
#pragma once
#include "media/audio_player.h"

#include <stdexcept>
#include <vector>

class ScriptedPlayer : public AudioPlayer {
public:
    struct Opened {
        QString url;
        HeaderList headers;
    };
    std::vector<Opened> opened;
    std::vector<std::int64_t> seeks;
    bool failing = false;

    Task<> open(QString url, HeaderList headers) override {
        opened.push_back({url, headers});
        if (failing) throw std::runtime_error("无法打开媒体");
        _position = 0;
        _duration = 600000;
        co_return;
    }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void stop() override { setPlaying(false); }
    void seek(std::int64_t ms) override {
        seeks.push_back(ms);
        _position = ms;
    }
    void setRate(double rate) override { _rate = rate; }
    bool playing() const override { return _playing; }
    std::int64_t position() const override { return _position; }
    std::int64_t duration() const override { return _duration; }
    std::int64_t buffered() const override { return _duration; }
    double rate() const override { return _rate; }

    void reach(std::int64_t ms) {
        _position = ms;
        Q_EMIT positionChanged(ms);
    }
    void end() { Q_EMIT completed(); }

private:
    void setPlaying(bool playing) {
        if (_playing == playing) return;
        _playing = playing;
        Q_EMIT playingChanged(playing);
    }
    bool _playing = false;
    std::int64_t _position = 0;
    std::int64_t _duration = 0;
    double _rate = 1;
};
