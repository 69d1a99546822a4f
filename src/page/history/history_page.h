// "历史": the works read or played, newest first; a click opens a work's detail page.
#pragma once
#include "widget/navigator.h"

class HistoryController;
class StatusView;
class WorkListModel;
class WorkListView;

class HistoryPage : public Page {
    Q_OBJECT
public:
    explicit HistoryPage(QWidget* parent = nullptr);

    HistoryController* controller() const { return _controller; }
    WorkListView* list() const { return _list; }

private:
    void showItems();

    HistoryController* _controller;
    WorkListModel* _model;
    WorkListView* _list;
    StatusView* _status;
};
