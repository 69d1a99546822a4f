// The audio page's state over the background audio handler: the work shown, and what opening and
// leaving the page ask of the handler.
#pragma once
#include "media/audio_handler.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <chrono>
#include <memory>

class AudioPageController : public QObject {
    Q_OBJECT
public:
    AudioPageController(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    // Leaving while paused stops the handler and hides the mini player; leaving while playing lets
    // it play on.
    ~AudioPageController() override;

    AudioPlayerHandler* handler() const { return _handler; }
    const SiteRule& rule() const { return _rule; }
    // The work the page shows: the handler's current one once it plays.
    const std::shared_ptr<SearchItem>& work() const { return _work; }
    bool loading() const { return _loading; }

    // Takes the stored repeat mode and plays the work from its place.
    Task<> start();
    Task<> playChapter(int index);
    // Asks for another source of the work; the chosen one replaces it (and its favourite) and plays from
    // the same place. A failure is a toast.
    Task<> changeSource();
    // The intro and outro lengths in seconds, kept in the work's `skipStartEnd`.
    int introSeconds() const;
    int outroSeconds() const;
    void setSkip(int introSeconds, int outroSeconds);
    // The sleep timer: the minutes chosen, or none to stop it.
    void setSleep(std::optional<int> minutes);

Q_SIGNALS:
    void loadingChanged();
    void workChanged();

private:
    SiteRule _rule;
    std::shared_ptr<SearchItem> _work;
    AudioPlayerHandler* _handler;
    bool _loading = false;
};
