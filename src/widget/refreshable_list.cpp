/*
 * Wraps an item view with refreshing, paging and status display. refresh() and loadMore() check
 * their guards and launch run(), which awaits the loader and reports through setState. setState
 * adjusts the header and calls showStatus, which chooses between the items and the status view and
 * sets the footer. Scroll bar and model signals call showStatus too, so the display follows the
 * row count as well as _state. _busy keeps it to one load at a time.
 */
#include "widget/refreshable_list.h"

#include "widget/icons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A slim strip with a small spinner and a text: "刷新中..." above the items, "正在加载..." below them.
QWidget* makeStrip(QWidget* parent, Spinner** spinner, QLabel** text) {
    // The strip owns the spinner and label handed back through the pointers. It starts hidden, and
    // the stretches on both sides centre its contents.
    auto* strip = new QWidget(parent);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(Theme::unit, Theme::unit, Theme::unit, Theme::unit);
    layout->setSpacing(Theme::unit);
    layout->addStretch();
    *spinner = new Spinner(strip, 16);
    *text = new QLabel(strip);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setFont(Theme::font(TextStyle::BodySmall));
    layout->addWidget(*spinner);
    layout->addWidget(*text);
    layout->addStretch();
    strip->hide();
    return strip;
}

}  // namespace

RefreshableList::RefreshableList(QAbstractItemView* view, QWidget* parent)
    : QWidget(parent),
      _view(view),
      _refreshAction(new QAction(Icons::icon(u"refresh"_qs), u"刷新"_qs, this)),
      _stack(new QStackedLayout),
      _status(new StatusView(this)),
      _headerDone(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(_stack);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    _header = makeStrip(body, &_headerSpinner, &_headerText);
    _footer = makeStrip(body, &_footerSpinner, &_footerText);
    // Makes body the view's parent, which showStatus relies on to find the stack's page of items.
    _view->setParent(body);
    bodyLayout->addWidget(_header);
    bodyLayout->addWidget(_view, 1);
    bodyLayout->addWidget(_footer);
    _stack->addWidget(body);
    _stack->addWidget(_status);

    // Sets explicit palette colours, which do not follow the theme by themselves, so it runs once
    // now and again at each theme change.
    const auto recolour = [this] {
        QPalette palette = _headerText->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
        _headerText->setPalette(palette);
        _footerText->setPalette(palette);
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);

    _refreshAction->setShortcut(QKeySequence::Refresh);
    // Active only while the focus is in this list, so several lists in one window do not compete
    // for the same key.
    _refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(_refreshAction);
    connect(_refreshAction, &QAction::triggered, this, &RefreshableList::refresh);
    connect(_status, &StatusView::actionTriggered, this, &RefreshableList::refresh);

    // The header says how the refresh ended for a second, then goes.
    _headerDone->setSingleShot(true);
    _headerDone->setInterval(1000);
    connect(_headerDone, &QTimer::timeout, _header, &QWidget::hide);

    QScrollBar* bar = _view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        // Only a gesture of the user's tries a failed page again, not every step of scrolling.
        if (nearEnd() && _state != State::LoadFailed) loadMore();
        showStatus();
    });
    // Rows can change the range without moving the value, and that alone can bring the list to its
    // end or away from it.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { showStatus(); });
    // Wheel events over the items arrive at the viewport, not at the view itself.
    _view->viewport()->installEventFilter(this);
    _footer->installEventFilter(this);
    // Connects to the model the view has at this moment, so the view needs its model before it is
    // passed in.
    if (QAbstractItemModel* model = _view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &RefreshableList::showStatus);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RefreshableList::showStatus);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RefreshableList::showStatus);
    }
    showStatus();
}

void RefreshableList::setEmptyText(QString text, QString iconName) {
    _emptyText = std::move(text);
    _emptyIcon = std::move(iconName);
    showStatus();
}

bool RefreshableList::nearEnd() const {
    const QScrollBar* bar = _view->verticalScrollBar();
    // Within half a viewport of the end: with a maximum of 3000 and a height of 800, from 2600 on.
    // When all items fit, the maximum is 0 and this is false, so only the wheel or a direct call
    // asks for more.
    return bar->maximum() > 0 && bar->value() >= bar->maximum() - _view->viewport()->height() / 2;
}

void RefreshableList::refresh() {
    // A call during a running load is dropped, not queued.
    if (_busy || !_refresh) return;
    launch(run(true));
}

void RefreshableList::loadMore() {
    // After NoMore, paging stays off until a refresh changes the state; LoadFailed is let through
    // so that a retry can work.
    if (_busy || !_loadMore || _state == State::NoMore || _state == State::Refreshing) return;
    launch(run(false));
}

Task<> RefreshableList::run(bool first) {
    _busy = true;
    setState(first ? State::Refreshing : State::Loading);
    // A copy in the coroutine's frame, so the callable stays alive through the await even if the
    // member is replaced.
    const Loader loader = first ? _refresh : _loadMore;
    std::exception_ptr error;
    Page page = Page::More;
    try {
        page = co_await whileAlive(this, loader());
    } catch (const Cancelled&) {
        // Leaves before the lines below, which would write to members of a destroyed list.
        throw;  // the list is gone
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before setState, whose stateChanged signal may lead a listener to start the next
    // load directly.
    _busy = false;
    if (error) {
        setState(first ? State::RefreshFailed : State::LoadFailed);
        // Fills the status view after setState has chosen what to show. With rows present the view
        // stays in front, and the header or footer tells of the failure instead.
        _status->showError(u"刷新失败\n"_qs + TaskErrors::describe(error), u"重试"_qs);
        TaskErrors::report(error);
        co_return;
    }
    // The loader reported failure by its return value, so there is no exception to describe or
    // report.
    if (page == Page::Failed) {
        setState(first ? State::RefreshFailed : State::LoadFailed);
        _status->showError(u"刷新失败"_qs, u"重试"_qs);
        co_return;
    }
    setState(page == Page::End ? State::NoMore : State::Idle);
    if (first) {
        // setState leaves the header alone for Idle and NoMore, so the closing text is set here.
        // If the list was empty when the refresh began, the header is hidden and stays so.
        _headerText->setText(u"刷新完成"_qs);
        _headerSpinner->hide();
        _headerDone->start();
    }
}

void RefreshableList::setState(State state) {
    _state = state;
    _endShown = false;
    const bool empty = !_view->model() || _view->model()->rowCount() == 0;
    if (state == State::Refreshing) {
        // A timer left from the previous refresh would hide the header during this one: if that
        // ended 400 ms ago, it would fire 600 ms from now.
        _headerDone->stop();
        _headerText->setText(u"刷新中..."_qs);
        _headerSpinner->show();
        // An empty list shows the loading text in the status view instead.
        _header->setVisible(!empty);
    } else if (state == State::RefreshFailed) {
        _headerText->setText(u"刷新失败"_qs);
        _headerSpinner->hide();
        _header->setVisible(!empty);
        _headerDone->start();
    }
    showStatus();
    Q_EMIT stateChanged(state);
}

// Works out the display from _state and the row count, so it can be called at any time. Apart from
// _endShown it remembers nothing between calls.
void RefreshableList::showStatus() {
    const bool empty = !_view->model() || _view->model()->rowCount() == 0;
    const bool failedEmpty = empty && _state == State::RefreshFailed;
    if (empty && _state == State::Refreshing) _status->showLoading(u"刷新中..."_qs);
    if (empty && (_state == State::Idle || _state == State::NoMore)) _status->showEmpty(_emptyText, _emptyIcon);
    // While a further page loads, even an empty list keeps the view in front, because the footer
    // with its spinner lies on that page of the stack.
    _stack->setCurrentWidget(empty && _state != State::Loading ? static_cast<QWidget*>(_status)
                                                               : _view->parentWidget());
    if (failedEmpty) return;  // the error stays in place of the items

    const QScrollBar* bar = _view->verticalScrollBar();
    // Also true when all items fit (0 >= 0), so a short list shows its end text without any
    // scrolling.
    const bool atEnd = bar->value() >= bar->maximum();
    switch (_state) {
        case State::Loading:
            _footerText->setText(u"正在加载..."_qs);
            _footerSpinner->show();
            _footer->show();
            break;
        case State::LoadFailed:
            _footerText->setText(u"加载失败"_qs);
            _footerSpinner->hide();
            _footer->show();
            break;
        case State::NoMore:
            // Once the end was reached it stays said: hiding it again would change the list's height under it.
            _endShown = _endShown || atEnd;
            _footerText->setText(u"没有更多数据"_qs);
            _footerSpinner->hide();
            // A list without a _loadMore loader has no pages, so it never shows the end text.
            _footer->setVisible(!empty && _endShown && _loadMore);
            break;
        default: _footer->hide();
    }
    // The hand appears only in the state in which eventFilter answers a click on the footer.
    _footer->setCursor(_state == State::LoadFailed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool RefreshableList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport() && event->type() == QEvent::Wheel) {
        // Wheeling on past the end asks for the next page, as pulling up does on a touch screen.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QScrollBar* bar = _view->verticalScrollBar();
        // A negative delta means scrolling down. Unlike the scroll bar's slot this does not
        // exclude LoadFailed, so wheeling on retries a failed page; the guards in loadMore drop
        // the repeats. The event still goes on to the view.
        if (wheel->angleDelta().y() < 0 && bar->value() >= bar->maximum()) loadMore();
    }
    if (watched == _footer && event->type() == QEvent::MouseButtonRelease && _state == State::LoadFailed) {
        loadMore();  // a click on "加载失败" tries again
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
