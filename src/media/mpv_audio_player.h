// The background audio handler's player on the player module: one playback instance that plays one address
// after another, made on first use so that start-up loads no media library.
#pragma once
#include "media/audio_player.h"
#include "utils/completion.h"

#include <QPointer>
#include <optional>

class PlayerInstance;

class MpvAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    ~MpvAudioPlayer() override;

    // Only an http or https address plays; the stored proxy applies.
    Task<> open(QString url, HeaderList headers) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::int64_t ms) override;
    void setRate(double rate) override;

    bool playing() const override { return _playing; }
    std::int64_t position() const override;
    std::int64_t duration() const override;
    std::int64_t buffered() const override;
    double rate() const override { return _rate; }

private:
    void release();
    void updatePlaying();
    PlayerInstance* instance();

    QPointer<PlayerInstance> _instance;        // a child
    QPointer<PlayerInstance> _current;         // _instance while an address is open
    std::optional<Completion<bool>> _opening;  // of the address being opened
    double _rate = 1.0;
    bool _playing = false;
};
