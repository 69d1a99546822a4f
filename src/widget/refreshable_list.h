// A list that grows, shared by every list page: F5 or the refresh action reloads it, the next page loads near
// the end or when wheeled past it, and its states show above, below or in place of the items.
#pragma once
#include "utils/task.h"

#include <QWidget>
#include <functional>

class QAbstractItemView;
class QAction;
class QLabel;
class QStackedLayout;
class QTimer;
class Spinner;
class StatusView;

class RefreshableList : public QWidget {
    Q_OBJECT
public:
    // What a load tells: more pages follow, that was the last one, or it failed and the loader has told
    // the user why.
    enum class Page { More, End, Failed };
    using Loader = std::function<Task<Page>()>;

    enum class State { Idle, Refreshing, Loading, RefreshFailed, LoadFailed, NoMore };

    // Takes `view`, whose model is set already; any model serves.
    explicit RefreshableList(QAbstractItemView* view, QWidget* parent = nullptr);

    // Loads the first page afresh; the model is replaced by the loader itself.
    void setRefresh(Loader refresh) { _refresh = std::move(refresh); }
    // Appends the next page; without one the list does not grow.
    void setLoadMore(Loader loadMore) { _loadMore = std::move(loadMore); }
    void setEmptyText(QString text, QString iconName = QStringLiteral("inbox"));

    QAbstractItemView* view() const { return _view; }
    // Refreshes, bound to F5 in this list; pages show it in their app bar too.
    QAction* refreshAction() const { return _refreshAction; }
    State state() const { return _state; }

    // One load at a time: a request while another runs does nothing.
    void refresh();
    void loadMore();

Q_SIGNALS:
    void stateChanged(RefreshableList::State state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Task<> run(bool first);
    void setState(State state);
    void showStatus();
    bool nearEnd() const;

    QAbstractItemView* _view;
    Loader _refresh;
    Loader _loadMore;
    State _state = State::Idle;
    bool _busy = false;
    bool _endShown = false;
    QString _emptyText = QStringLiteral("暂无数据");
    QString _emptyIcon = QStringLiteral("inbox");
    QAction* _refreshAction;
    QStackedLayout* _stack;
    StatusView* _status;
    QWidget* _header;
    Spinner* _headerSpinner;
    QLabel* _headerText;
    QWidget* _footer;
    Spinner* _footerSpinner;
    QLabel* _footerText;
    QTimer* _headerDone;
};
