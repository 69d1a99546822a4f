// One paged list of works of a browsing page: its filters on top, the works by the rule's layout, paging
// by refresh and load, and over the list "到顶部" and the page field that jumps to a page.
#pragma once
#include <QWidget>
#include <optional>

class DiscoverSearchController;
class FilterView;
class QLineEdit;
class RefreshableList;
class WorkListView;

class ResultView : public QWidget {
    Q_OBJECT
public:
    // `tabIndex` none: the search list. A discover tab refreshes when it is first shown.
    ResultView(DiscoverSearchController* controller, std::optional<int> tabIndex, QWidget* parent = nullptr);

    RefreshableList* refreshable() const { return _list; }
    WorkListView* works() const { return _works; }
    FilterView* filters() const { return _filters; }
    QLineEdit* pageField() const { return _page; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeJump();
    void showPage();

    DiscoverSearchController* _controller;
    std::optional<int> _tabIndex;
    FilterView* _filters;
    WorkListView* _works;
    RefreshableList* _list;
    QWidget* _jump;
    QLineEdit* _page;
    bool _shown = false;
};
