// The audio page: the cover and chapter of the work that plays, its seek bar and controls, the repeat
// mode, speed, sleep timer and skips, the favourite and the chapter sheet.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <memory>

class AudioPageController;
class DetailController;
class IconButton;
class QLabel;
class QPushButton;
class SeekBar;
class Spinner;
class UIImageItem;

class AudioPage : public Page {
    Q_OBJECT
public:
    AudioPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);
    // The handler's signals stop reaching the page before its controller lets the handler go.
    ~AudioPage() override;

    AudioPageController* controller() const { return _controller; }

protected:
    // Space plays and pauses, as in the video player, unless a control with the focus takes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showWork();
    void showPlaying();
    void showRepeatMode();
    void showCountdown(std::int64_t remainingMs);
    void openSpeedMenu();
    void openSleepMenu();
    Task<> openSkipDialog();
    Task<> openChapters();

    AudioPageController* _controller;
    DetailController* _favorites;
    IconButton* _heart;
    UIImageItem* _cover;
    QLabel* _chapter;
    QLabel* _workName;
    SeekBar* _seek;
    Spinner* _spinner;
    IconButton* _repeat;
    IconButton* _playPause;
    QPushButton* _speed;
    QPushButton* _sleep;
    QPushButton* _skip;
};
