// "换源": the same work found on the other rules of its site type; choosing a hit closes the page with it.
#pragma once
#include "widget/navigator.h"

#include <memory>

class ChangeSourceController;
class QStackedWidget;
class SearchStatusLine;
class StatusView;
class WorkListView;
struct SearchItem;

class ChangeSourcePage : public Page {
    Q_OBJECT
public:
    // The work is the caller's; a work without a site type gets its rule's.
    explicit ChangeSourcePage(std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);

    ChangeSourceController* controller() const { return _controller; }
    WorkListView* resultList() const { return _list; }
    SearchStatusLine* statusLine() const { return _statusLine; }

    // Closes the page with the hit as the route's result.
    void choose(const std::shared_ptr<SearchItem>& hit);

private:
    void refresh();

    ChangeSourceController* _controller;
    SearchStatusLine* _statusLine;
    QStackedWidget* _body;
    StatusView* _status;
    WorkListView* _list;
};
