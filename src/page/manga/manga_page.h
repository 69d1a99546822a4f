// The comic reader, route "/manga": the reading area, and over it on request the menu (the app bar on top;
// below, the chapter moves, the chapter sheet, the progress panel and the reading mode) and the progress panel.
#pragma once
#include "platform/wake_lock.h"

#include <optional>
#include "model/search_item.h"
#include "model/site_rule.h"
#include "widget/navigator.h"

#include <memory>

class AppBar;
class MangaPageModel;
class MangaView;
class QLabel;
class QSlider;

class MangaPage : public Page {
    Q_OBJECT
public:
    MangaPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);
    ~MangaPage() override;

    MangaPageModel* model() const { return _model; }
    MangaView* view() const { return _view; }
    // Chooses a mode, stores it as the setting and shows it at the same picture.
    void setMode(int mode);
    void openChapters();
    void openModeMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBars();
    void showBars();
    void showProgressValue();
    Task<> chapters();

    MangaPageModel* _model;
    MangaView* _view;
    AppBar* _top;
    QWidget* _bottom;
    std::optional<WakeLock> _keepOn;  // while the setting asks for it
    QWidget* _progress;
    QSlider* _slider;
    QLabel* _progressText;
    QWidget* _modeButton;
};
