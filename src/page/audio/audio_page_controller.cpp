/*
 * Keeps the audio page's work in step with the background handler and turns the page's commands
 * into calls on it. Construction takes over the handler's own item when url and site both match;
 * from then on the handler's signals update `_loading` and `_work` and are passed on as this
 * object's signals. Playing goes through `parseContent` on the shared `_work`, awaited under
 * `whileAlive`, and ends at once without a handler.
 */
#include "page/audio/audio_page_controller.h"

#include "database/app_data_unique_mange.h"
#include "page/detail/detail_controller.h"

AudioPageController::AudioPageController(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent), _rule(std::move(rule)), _work(std::move(work)), _handler(MyAudioService::handler()) {
    // The work that plays already is the one shown: its place moves on while the page is closed.
    if (_handler && _handler->currentItem() && _handler->currentItem()->url == _work->url &&
        _handler->currentItem()->siteId == _work->siteId)
        _work = _handler->currentItem();
    if (!_handler) return;
    connect(_handler, &AudioPlayerHandler::loadingChanged, this, [this](bool loading) {
        _loading = loading;
        Q_EMIT loadingChanged();
    });
    connect(_handler, &AudioPlayerHandler::currentItemChanged, this, [this] {
        // Compared by pointer, so a report about the item already shown emits nothing.
        if (_handler->currentItem() && _handler->currentItem() != _work) {
            _work = _handler->currentItem();
            Q_EMIT workChanged();
        }
    });
}

AudioPageController::~AudioPageController() {
    // Another item in the handler is left alone. A destructor cannot await, so the clearing is
    // launched.
    if (!_handler || _handler->playing() || _handler->currentItem() != _work) return;
    launch(_handler->clear());
    _handler->setClose(true);
}

Task<> AudioPageController::start() {
    if (!_handler) co_return;
    _handler->switchRepeatMode(MeidaRepeatMode(AppDataUniqueMange::audioRepeatMode()));
    co_await whileAlive(this, _handler->parseContent(_work));
}

Task<> AudioPageController::playChapter(int index) {
    if (!_handler) co_return;
    co_await whileAlive(this, _handler->parseContent(_work, index));
}

Task<> AudioPageController::changeSource() {
    auto change = co_await DetailController::moveToNewSource(this, _work);
    // No choice leaves work and rule as they are. Otherwise the object behind the pointer is
    // overwritten, so its other holders see the new source too.
    if (!change) co_return;
    *_work = std::move(change->work);
    _rule = std::move(change->rule);
    Q_EMIT workChanged();
    // The handler holds this same work: it would take the chapter for the one it has open. Clearing keeps the
    // place reached and lets the new source load.
    if (_handler) co_await whileAlive(this, _handler->clear());
    co_await start();
}

int AudioPageController::introSeconds() const { return int(_work->skipStartEnd.value_or(0) & 0xFFFF); }
int AudioPageController::outroSeconds() const { return int((_work->skipStartEnd.value_or(0) >> 16) & 0xFFFF); }

// The intro takes the low 16 bits and the outro the next 16: 90 and 30 give 90 + 30 * 65536 =
// 1966170. Clamping to 65535 keeps one from spilling into the other, and widening before the shift
// avoids overflowing an int.
void AudioPageController::setSkip(int introSeconds, int outroSeconds) {
    _work->skipStartEnd =
        std::int64_t(std::clamp(introSeconds, 0, 0xFFFF)) | (std::int64_t(std::clamp(outroSeconds, 0, 0xFFFF)) << 16);
}

void AudioPageController::setSleep(std::optional<int> minutes) {
    if (!_handler) return;
    if (minutes)
        _handler->setSotpPlayTime(std::chrono::minutes(*minutes));
    else
        _handler->cancelTimer();
}
