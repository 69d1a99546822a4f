// Casting a player's addresses to a DLNA renderer: discovery, the chosen renderer, its poll and its times.
//
// Knows no page: the video page asks it to search, select, play, pause, seek and stop, shows its state,
// plays the next episode on episodeCompleted and puts its own player at the position of castingEnded.
#pragma once
#include "media/dlna_control_point.h"
#include "utils/task.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class QTimer;

class CastController : public QObject {
    Q_OBJECT
public:
    explicit CastController(QObject* parent = nullptr);

    DlnaControlPoint& controlPoint() { return *_controlPoint; }

    // Discovery, while the device picker is open; renderersChanged follows every renderer found.
    void search();
    void stopSearch();
    const std::vector<DlnaRenderer>& renderers() const { return _controlPoint->renderers(); }

    bool casting() const { return _selected.has_value(); }
    const std::optional<DlnaRenderer>& selected() const { return _selected; }
    bool playing() const { return _playing; }  // the renderer is anything but paused
    std::int64_t durationSeconds() const { return _duration; }
    std::int64_t positionSeconds() const { return _position; }
    const QString& durationText() const { return _durationText; }  // as the renderer wrote it, "-:-" before
    const QString& positionText() const { return _positionText; }

    // Gives `renderer` the address and plays it; the renderer goes to `startMs` once it knows the duration.
    // On success the renderer is selected and polled every second. A failure leaves no renderer selected
    // and is thrown: the caller shows "投屏失败." and its text.
    Task<> select(DlnaRenderer renderer, QString address, QString title, std::int64_t startMs = 0);
    // The selected renderer plays another address (the next episode): it is stopped, given the address and
    // told to play; duration, position, the end and the grace for a stopped renderer start anew, and its
    // positions count again once it reports the new address near its start. Changes made while one runs
    // are taken in turn, the latest last. A failure leaves casting.
    Task<> playAddress(QString address, QString title);
    Task<> pause();
    Task<> resume();
    // Before another address: the renderer is asked to pause, and a refusal is ignored, since the change of
    // address that follows decides whether casting goes on.
    Task<> pauseBeforeChange();
    // The casting bar's button: pauses a playing renderer, else plays unless within 2 s of the end; the
    // shown state changes at once and the request is not awaited.
    void playOrPause();
    // Seeks the renderer to `ms`, kept within the duration; false when no duration of 2 s or more is
    // known, for the caller to seek its own player. A failed seek leaves casting. Like playing on, a seek
    // lets the end of the episode be found again.
    Task<bool> seek(std::int64_t ms);
    // Leaves casting: the renderer is told to stop (failures ignored) and deselected.
    Task<> stop();
    // One poll; the timer calls it every second while casting. A poll still running makes it return.
    Task<> poll();

Q_SIGNALS:
    void renderersChanged();
    void castingChanged(bool casting);
    void stateChanged();  // playing, duration or position
    // The renderer came within 5 s of the end and was paused; once per address.
    void episodeCompleted();
    // Casting left, by the user or because the renderer stopped or vanished; where it was.
    void castingEnded(std::int64_t positionMs);

private:
    void resetTimes();
    void startAddress(const QString& address);
    Task<> load(DlnaRenderer renderer, QString address, QString title);
    Task<> lose(QString error);
    Task<> setPlaying(bool playing);
    Task<> pollRenderer(DlnaRenderer renderer);

    DlnaControlPoint* _controlPoint;
    QTimer* _timer;
    std::optional<DlnaRenderer> _selected;
    bool _playing = false;
    bool _polling = false;
    bool _completed = false;
    QString _address;         // what the renderer was last given
    bool _confirmed = false;  // it reported that address near its start: its positions are its own
    bool _changing = false;   // an address change is on its way to the renderer
    quint64 _epoch = 0;       // grows with each change; an answer asked for before one is dropped
    std::optional<std::pair<QString, QString>> _nextAddress;  // address and title, while a change runs
    std::int64_t _duration = 0, _position = 0;
    QString _durationText, _positionText;
    std::int64_t _startTime = 0;                // ms since the epoch when the current address began
    std::optional<std::int64_t> _pendingStart;  // seconds, until the duration is known
};
