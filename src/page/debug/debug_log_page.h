// The debug log page "/manageSite/editSite/debug/log": the messages, warnings and errors that rule evaluation
// recorded while the debugger was open, newest first; a row opens its whole text.
#pragma once
#include "widget/navigator.h"

class DebugLogController;
class QListView;
class QStackedWidget;
class SegmentBar;
class StatusView;

class DebugLogPage : public Page {
    Q_OBJECT
public:
    explicit DebugLogPage(QWidget* parent = nullptr);

    DebugLogController* controller() const { return _controller; }
    SegmentBar* segments() const { return _segments; }
    QListView* list() const { return _list; }
    // The dialog of one row, as a tap opens it.
    void openEntry(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();

    DebugLogController* _controller;
    SegmentBar* _segments;
    QStackedWidget* _body;
    QListView* _list;
    StatusView* _status;
};
