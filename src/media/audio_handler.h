// The one background audio player of the process: plays the chapters of an audio work one after another
// in the order of its repeat mode, goes on after the audio page is closed, keeps the listening place in
// the favourite and the history, skips intros and outros and runs a sleep timer.
#pragma once
#include "database/app_data_unique.h"
#include "media/audio_player.h"
#include "model/search_item.h"
#include "utils/task.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// A chapter's first content text split into its play address and the request headers of a JSON object
// that may follow it after a comma.
std::pair<QString, HeaderList> audioAddressOf(const QString& text);

// What the audio page, the mini player, the shelf and the video page hold of the handler.
class AudioPlayerHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads and plays one chapter of the work: `index`, or the work's own chapter from its stored place.
    virtual Task<> parseContent(std::shared_ptr<SearchItem> work, std::optional<int> index = std::nullopt) = 0;
    // Makes the work current and loads its chapter list when it has none or it is old; false on failure.
    virtual Task<bool> initChapter(std::shared_ptr<SearchItem> work) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playOrPause() = 0;
    virtual Task<> playNext() = 0;
    virtual Task<> playPrev() = 0;
    virtual Task<> replay() = 0;
    virtual void replay10s() = 0;
    virtual void forward10s() = 0;
    virtual void seek(std::int64_t ms) = 0;
    // Takes `mode`, or cycles all → one → none → random → all and stores the new one.
    virtual void switchRepeatMode(std::optional<MeidaRepeatMode> mode = std::nullopt) = 0;
    virtual void onCompleted() = 0;
    // Stops, stores the place, and forgets the work.
    virtual Task<> clear() = 0;
    virtual void setSotpPlayTime(std::chrono::milliseconds duration) = 0;
    virtual void cancelTimer() = 0;
    virtual double speed() const = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setClose(bool close) = 0;
    virtual bool close() const = 0;

    virtual std::optional<std::chrono::milliseconds> stopPlayTime() const = 0;
    virtual MeidaRepeatMode meidaRepeatMode() const = 0;
    virtual std::shared_ptr<SearchItem> currentItem() const = 0;
    virtual bool playing() const = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t duration() const = 0;
    virtual std::int64_t buffered() const = 0;

Q_SIGNALS:
    void playingChanged(bool playing);
    void positionChanged(std::int64_t ms);
    void durationChanged(std::int64_t ms);
    void loadingChanged(bool loading);         // a chapter's content is being loaded
    void loadingChapterChanged(bool loading);  // the chapter list is being fetched
    void playTitleChanged(const QString& chapterName);
    void countdownChanged(std::int64_t remainingMs);
    void repeatModeChanged(MeidaRepeatMode mode);
    void closeChanged(bool close);
    void currentItemChanged();
};

class MyAudioPlayerHandlerWindows final : public AudioPlayerHandler {
    Q_OBJECT
public:
    explicit MyAudioPlayerHandlerWindows(std::unique_ptr<AudioPlayer> player, QObject* parent = nullptr);
    ~MyAudioPlayerHandlerWindows() override;

    Task<> parseContent(std::shared_ptr<SearchItem> work, std::optional<int> index = std::nullopt) override;
    Task<bool> initChapter(std::shared_ptr<SearchItem> work) override;
    void play() override;
    void pause() override;
    void playOrPause() override;
    Task<> playNext() override;
    Task<> playPrev() override;
    Task<> replay() override;
    void replay10s() override;
    void forward10s() override;
    void seek(std::int64_t ms) override;
    void switchRepeatMode(std::optional<MeidaRepeatMode> mode = std::nullopt) override;
    void onCompleted() override;
    Task<> clear() override;
    void setSotpPlayTime(std::chrono::milliseconds duration) override;
    void cancelTimer() override;
    double speed() const override;
    void setSpeed(double speed) override;
    void setClose(bool close) override;
    bool close() const override { return _close; }

    std::optional<std::chrono::milliseconds> stopPlayTime() const override { return _stopPlayTime; }
    MeidaRepeatMode meidaRepeatMode() const override { return _repeatMode; }
    std::shared_ptr<SearchItem> currentItem() const override { return _work; }
    bool playing() const override;
    std::int64_t position() const override;
    std::int64_t duration() const override;
    std::int64_t buffered() const override;

    AudioPlayer* player() const { return _player.get(); }

private:
    Task<> step(int direction);
    void watchPosition(std::int64_t ms);
    void saveContentIndex(std::int64_t timeMs, std::int64_t positionMs);
    void timeTasks();
    void loadFailed(std::shared_ptr<SearchItem> work, int target, const QString& error);
    void setCurrent(std::shared_ptr<SearchItem> work);

    std::unique_ptr<AudioPlayer> _player;
    std::shared_ptr<SearchItem> _work;
    std::optional<int> _loadedIndex = 0;
    std::optional<QString> _playUrl;
    std::optional<std::int64_t> _sleepStart;
    QTimer _sleepTimer;
    std::int64_t _lastSave = 0;
    bool _switching = false;
    bool _close = true;
    MeidaRepeatMode _repeatMode = MeidaRepeatMode::all;
    std::optional<std::chrono::milliseconds> _stopPlayTime;
    int _retryCount = 0;
    std::uint64_t _generation = 0;  // of the latest load: a load that a later one superseded stops
    bool _positionLive = false;     // the player's place belongs to the current chapter
    bool _outroSkipped = false;     // once per chapter
};

// The process-wide handler, made at start-up.
namespace MyAudioService {
// Makes the handler with the program's player (loaded on first playback). Once per process.
void init();
// Puts another handler in place (tests); the previous one is deleted.
void install(std::unique_ptr<AudioPlayerHandler> handler);
// The handler, or none before init.
AudioPlayerHandler* handler();
}  // namespace MyAudioService
