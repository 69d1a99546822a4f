// The novel reader, route "/novel": the page of text, and over it on request the menu with the chapter
// moves, the drawer of chapters and bookmarks, reloading, whole-book caching and the reading settings.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "platform/wake_lock.h"
#include "widget/navigator.h"

#include <QPointer>
#include <memory>
#include <optional>

class AppBar;
class ChapterListView;
class NovelController;
class NovelView;
class QLabel;
class QPushButton;
class SidePanel;

class NovelPage : public Page {
    Q_OBJECT
public:
    NovelPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);
    ~NovelPage() override;

    NovelController* controller() const { return _controller; }
    NovelView* view() const { return _view; }
    bool menuShown() const;
    void setMenuShown(bool shown);
    void openDrawer();
    void openSettings();
    // The "自定义" swatch: page and text colours, and a background picture with its fit and filter.
    void openCustomTheme();

    // Esc and the mouse's back button close the menu first, then leave the reader.
    bool canGoBack() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMenu();
    Task<> openFilters(std::optional<QString> text);
    // Asks for the bookmark's name, offering the text where it points.
    Task<> nameBookmark();
    // Fetches the chapter list anew behind the wait dialog.
    Task<> refreshChapters(QPointer<ChapterListView> chapters);
    void applySettings();
    Task<> pickCustomColour(bool page, QPointer<QPushButton> button);
    void setCustomImage(QString name);
    static void showColour(QPushButton* button, bool page);

    NovelController* _controller;
    NovelView* _view;
    AppBar* _top;
    QWidget* _bottom;
    QLabel* _cacheState;
    std::optional<WakeLock> _keepOn;  // while the setting asks for it
};
