// Global search: a search box, the search history, the options, the progress and the hits of all rules.
// Home tab 2 in the wide layout, and the page of "/globalSearch" in the narrow one.
#pragma once
#include "widget/navigator.h"

#include <memory>

class GlobalSearchController;
class HistoryChips;
class QLabel;
class QLineEdit;
class QStackedWidget;
class SearchStatusLine;
class StatusView;
class WorkListView;
struct SearchItem;

class GlobalSearchPage : public Page {
    Q_OBJECT
public:
    explicit GlobalSearchPage(QWidget* parent = nullptr);

    GlobalSearchController* controller() const { return _controller; }
    QLineEdit* searchBox() const { return _box; }
    HistoryChips* historyChips() const { return _chips; }
    WorkListView* resultList() const { return _list; }
    SearchStatusLine* statusLine() const { return _statusLine; }

    // Searches the keyword as if typed and submitted.
    void submit(const QString& keyword);
    // Opens the options dialog; the hits follow the new match mode and layout once it closes.
    Task<> showSearchOption();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeOptionRow(QLabel** label);
    void cancel();
    void refreshBody();
    void refreshResults();
    void refreshRuleCount();
    void openWork(const std::shared_ptr<SearchItem>& work, bool content);

    GlobalSearchController* _controller;
    QLineEdit* _box;
    QAction* _clear;
    QStackedWidget* _body;
    HistoryChips* _chips;
    SearchStatusLine* _statusLine;
    QLabel* _historyOptionLabel;
    QLabel* _resultOptionLabel;
    QStackedWidget* _results;
    StatusView* _resultStatus;
    WorkListView* _list;
};
