// The feed page: one article of a feed in the web view, with the moves between its pages and articles.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "widget/navigator.h"

#include <QPointF>
#include <cstdint>
#include <memory>

class AppBar;
class DetailController;
class IconButton;
class QPushButton;
class QStackedWidget;
class RSSModel;
class StatusView;
class WebPageView;

class RSSPage : public Page {
    Q_OBJECT
public:
    RSSPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);

    RSSModel* model() const { return _model; }
    // What the web view was last given: an address, or a data address made of HTML.
    QString loadedAddress() const { return _loaded; }

private:
    void showLoading();
    void showContent();
    void showFavorite();
    void openChapters();
    void showBars();
    // Pulling past the end of an article offers the next one, once per pull.
    Task<> promptNextChapter();

    RSSModel* _model;
    DetailController* _favorites;
    AppBar* _bar;
    IconButton* _heart;
    QStackedWidget* _stack;
    StatusView* _status;
    WebPageView* _web;
    QPushButton* _previousPage;
    QPushButton* _nextPage;
    QWidget* _bottom;
    bool _webOpened = false;
    bool _promptAllowed = true;
    std::int64_t _pressedAt = 0;
    QPointF _pressedPosition;
    QString _loaded;
};
