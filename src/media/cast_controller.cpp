/*
 * Drives one DLNA renderer by requests and a one-second poll. select or playAddress loads an
 * address, then poll reads the transport state and the position, and turns them into state
 * changes, the end of an episode or the end of casting. Requests suspend, so the selection or
 * address may change while one runs: the epoch and the changing flag let a poll recognise an
 * outdated answer and drop it. Most failed requests go through lose, which shows the error and
 * leaves casting.
 */
#include "media/cast_controller.h"

#include "http/exception_message.h"
#include "utils/clock.h"
#include "utils/toast.h"

#include <QTimer>
#include <QUrl>

namespace {

constexpr std::int64_t stoppedGraceMs = 60000;  // a renderer may report STOPPED while it starts
constexpr std::int64_t endMarginSeconds = 5;
constexpr std::int64_t nearStartSeconds = 5;  // a renderer that took a new address reports it this early

bool sameAddress(const QString& reported, const QString& given) {
    // Both sides are decoded, so "a%20b" and "a b" match when a renderer rewrites the escapes.
    return QUrl::fromPercentEncoding(reported.trimmed().toUtf8()) ==
           QUrl::fromPercentEncoding(given.trimmed().toUtf8());
}

// Clears a flag on every way out of a scope, unless its owner died meanwhile.
class PollGuard {
public:
    PollGuard(QObject* owner, bool& flag) : _owner(owner), _flag(flag) { _flag = true; }
    ~PollGuard() {
        // The flag is a member of the owner, so it may be written only while the owner lives.
        if (_owner) _flag = false;
    }
    PollGuard(const PollGuard&) = delete;
    PollGuard& operator=(const PollGuard&) = delete;

private:
    QPointer<QObject> _owner;
    bool& _flag;
};

// The failure text of a task, or none when it succeeded; a cancellation passes through.
Task<std::optional<QString>> failureOf(Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        co_return Utils::getExceptionMessage(error);
    }
    co_return std::nullopt;
}

}  // namespace

CastController::CastController(QObject* parent)
    : QObject(parent), _controlPoint(new DlnaControlPoint(this)), _timer(new QTimer(this)) {
    _timer->setInterval(1000);
    // Ticks do not wait for the poll before them; poll itself turns away an overlapping one.
    connect(_timer, &QTimer::timeout, this, [this] { launch(poll()); });
    connect(_controlPoint, &DlnaControlPoint::renderersChanged, this, &CastController::renderersChanged);
    resetTimes();
}

void CastController::search() { _controlPoint->startDiscovery(); }

void CastController::stopSearch() { _controlPoint->stopDiscovery(); }

void CastController::resetTimes() {
    _duration = _position = 0;
    _durationText = _positionText = QStringLiteral("-:-");
    _completed = false;
    // Every reset drops the wanted start, so select sets it only after startAddress.
    _pendingStart.reset();
    _startTime = Clock::nowMs();
}

void CastController::startAddress(const QString& address) {
    // Makes answers still on their way to a running poll outdated.
    ++_epoch;
    _address = address;
    _confirmed = false;
    resetTimes();
}

// A renderer keeps playing its old stream when it is given an address while it plays: it stops first.
Task<> CastController::load(DlnaRenderer renderer, QString address, QString title) {
    (void)co_await failureOf(whileAlive(this, _controlPoint->stop(renderer)));  // may already be stopped
    co_await whileAlive(this, _controlPoint->setTransportUri(renderer, address, title));
    co_await whileAlive(this, _controlPoint->play(renderer));
}

Task<> CastController::select(DlnaRenderer renderer, QString address, QString title, std::int64_t startMs) {
    // Keeps the timer from polling the former renderer while the new one loads.
    _timer->stop();
    const bool wasCasting = casting();
    try {
        co_await whileAlive(this, load(renderer, address, title));
    } catch (const std::exception&) {
        _selected.reset();
        if (wasCasting) Q_EMIT castingChanged(false);
        throw;
    }
    // Set only after the load succeeded, so casting() does not turn true for a renderer that
    // refused.
    _selected = std::move(renderer);
    _nextAddress.reset();
    startAddress(address);
    // Kept in whole seconds: 95500 ms becomes 95, and less than a second starts from the
    // beginning.
    if (startMs >= 1000) _pendingStart = startMs / 1000;
    _playing = true;
    _timer->start();
    Q_EMIT castingChanged(true);
    Q_EMIT stateChanged();
}

Task<> CastController::playAddress(QString address, QString title) {
    if (!_selected) co_return;
    // There is one slot, so a newer address replaces one still waiting. If B and C are asked for
    // while A loads, the loop goes from A straight to C.
    _nextAddress.emplace(address, title);
    startAddress(address);
    Q_EMIT stateChanged();
    if (_changing) co_return;  // the change on its way takes this address when it is done
    const PollGuard guard(this, _changing);
    while (_nextAddress && _selected) {
        // Emptied before the load, so an address found here afterwards is a newer request.
        const auto [next, name] = *std::exchange(_nextAddress, std::nullopt);
        if (auto error = co_await failureOf(whileAlive(this, load(*_selected, next, name))))
            co_return co_await lose(*error);
    }
    // Casting may have been left while the load was suspended.
    if (!_selected) co_return;
    startAddress(_address);  // the grace runs from the moment the renderer took the address
    _playing = true;
    Q_EMIT stateChanged();
}

Task<> CastController::pause() { co_await setPlaying(false); }

Task<> CastController::resume() { co_await setPlaying(true); }

Task<> CastController::pauseBeforeChange() {
    if (!_selected) co_return;
    // Unlike setPlaying, a failure here does not go to lose.
    if (co_await failureOf(whileAlive(this, _controlPoint->pause(*_selected)))) co_return;
    _playing = false;
    Q_EMIT stateChanged();
}

Task<> CastController::setPlaying(bool playing) {
    if (!_selected) co_return;
    Task<> request = playing ? _controlPoint->play(*_selected) : _controlPoint->pause(*_selected);
    // The state changes only after the renderer accepted the request; a refusal leaves casting.
    if (auto error = co_await failureOf(whileAlive(this, std::move(request)))) co_return co_await lose(*error);
    _playing = playing;
    if (playing) _completed = false;
    Q_EMIT stateChanged();
}

void CastController::playOrPause() {
    if (!_selected) return;
    if (_playing) {
        launch(pause());
    } else {
        // With a duration of 1440 s, nothing is resumed from 1438 s on. An unknown duration of 0
        // also returns here, as 0 >= -2.
        if (_position >= _duration - 2) return;
        _completed = false;
        launch(resume());
    }
    _playing = !_playing;
    Q_EMIT stateChanged();
}

Task<bool> CastController::seek(std::int64_t ms) {
    // At least 2 s also keeps the upper bound of the clamp below at 1 or more.
    if (!_selected || _duration < 2) co_return false;
    // Stays one second short of the end: with a duration of 100 s, a wish for 250000 ms becomes
    // 99.
    const std::int64_t seconds = std::clamp<std::int64_t>(ms / 1000, 0, _duration - 1);
    _position = seconds;
    _completed = false;
    Q_EMIT stateChanged();
    if (auto error = co_await failureOf(whileAlive(this, _controlPoint->seek(*_selected, seconds))))
        co_await lose(*error);
    // True even after a failed request: it says the seek was meant for the renderer, not that it
    // worked.
    co_return true;
}

Task<> CastController::stop() {
    if (!_selected) co_return;
    // Copied, because the selection is cleared before the request that still needs it.
    const DlnaRenderer renderer = *_selected;
    // Cleared before anything suspends, so a second stop returns at once and a running poll finds
    // its renderer outdated.
    _selected.reset();
    _startTime = 0;
    _timer->stop();
    Q_EMIT castingChanged(false);
    Q_EMIT castingEnded(_position * 1000);
    try {
        co_await whileAlive(this, _controlPoint->stop(renderer));
    } catch (const std::exception&) {
        // The renderer may be gone; casting is left all the same.
    }
}

Task<> CastController::lose(QString error) {
    // When several requests fail together, only the first shows a message.
    if (!_selected) co_return;
    Utils::toast(QStringLiteral("投屏已断开: ") + error);
    co_await stop();
}

Task<> CastController::poll() {
    if (!_selected) {
        _timer->stop();
        co_return;
    }
    // A slow renderer can take longer than the timer's second; without this, polls would pile up
    // and report out of order.
    if (_polling) co_return;
    const PollGuard guard(this, _polling);
    if (auto error = co_await failureOf(pollRenderer(*_selected))) co_await lose(*error);
}

Task<> CastController::pollRenderer(DlnaRenderer renderer) {
    {
        if (_changing) co_return;  // what the renderer says now belongs to the address it is leaving
        const quint64 epoch = _epoch;
        // Casting left, another renderer chosen or another address given meanwhile.
        const auto stale = [&] { return _selected != renderer || _epoch != epoch || _changing; };
        const QString state = co_await whileAlive(this, _controlPoint->transportState(renderer));
        // Checked after each answer, before it touches any state.
        if (stale()) co_return;
        // STOPPED 20 s after the address began is taken as still starting; after more than 60 s it
        // ends casting.
        if (state == u"STOPPED" && Clock::nowMs() - _startTime > stoppedGraceMs) {
            co_await stop();
            co_return;
        }
        const bool playing = state != u"PAUSED_PLAYBACK";
        if (playing != _playing) {
            _playing = playing;
            Q_EMIT stateChanged();
        }
        // Once the end was found, positions are no longer read until a seek, a resume or a new
        // address clears the flag, so the episode does not complete twice.
        if (!_playing || _completed) co_return;

        const DlnaPositionInfo info = co_await whileAlive(this, _controlPoint->positionInfo(renderer));
        if (stale()) co_return;
        const std::int64_t duration = DlnaTime::toSeconds(info.trackDuration);
        const std::int64_t position = DlnaTime::toSeconds(info.relTime);
        if (!_confirmed) {
            // Until the renderer plays the new address from its start, its times are the old one's.
            if (!(info.trackUri.isEmpty() || sameAddress(info.trackUri, _address)) || position > nearStartSeconds)
                co_return;
            _confirmed = true;
        }
        // This round only records the duration; positions count from the next poll. A renderer
        // reporting 0 stays in this branch until it knows the length.
        if (_duration < 1 || duration < 1) {
            _duration = duration;
            _durationText = info.trackDuration;
            Q_EMIT stateChanged();
            if (_pendingStart && duration >= 2) {
                // Taken out before the seek, so the start is applied once. The 2 s asked for above
                // is what seek itself needs.
                const std::int64_t start = *std::exchange(_pendingStart, std::nullopt);
                co_await seek(start * 1000);
            }
            co_return;
        }
        // With a duration of 1440 s the end is found from 1435 s on, since one poll a second could
        // miss the last moment.
        if (position >= duration - endMarginSeconds) {
            _position = duration;
            _completed = true;
            // A failed pause leaves casting through poll, and episodeCompleted is then not sent.
            co_await whileAlive(this, _controlPoint->pause(renderer));
            _playing = false;
            Q_EMIT stateChanged();
            Q_EMIT episodeCompleted();
            co_return;
        }
        if (position != _position) {
            _position = position;
            _positionText = info.relTime;
            Q_EMIT stateChanged();
        }
    }
}
