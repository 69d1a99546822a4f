/*
 * Keeps the open pages in two places that must agree: the stacked widget shows them, and _entries
 * holds their order, names and waiting coroutines. Pages enter through pushEntry and leave through
 * removeAt, which update both and emit routeChanged. A coroutine in pushForResult parks its handle
 * in its page's entry, and removeAt writes the result and schedules the resumption. An
 * application-wide event filter turns Esc and the mouse's back button into back().
 */
#include "widget/navigator.h"

#include "utils/toast.h"
#include "widget/dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// A QPointer, so main() gives null once that navigator is destroyed instead of a dangling pointer.
QPointer<Navigator>& mainNavigator() {
    static QPointer<Navigator> navigator;
    return navigator;
}
}  // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) { qApp->installEventFilter(this); }

Navigator::~Navigator() {
    // qApp is null when the application object is destroyed first.
    if (qApp) qApp->removeEventFilter(this);
}

Navigator* Navigator::main() { return mainNavigator(); }
void Navigator::setMain(Navigator* navigator) { mainNavigator() = navigator; }

void Navigator::addRoute(const QString& name, Builder builder) { _routes[name] = std::move(builder); }

bool Navigator::hasRoute(const QString& name) const { return _routes.count(name) > 0; }

// Empties the stack from the top down, the old root included, since removeAt lacks the guard that
// pop and close have. Coroutines waiting on removed pages resume with an invalid QVariant.
void Navigator::setRoot(QWidget* page, const QString& name) {
    while (!_entries.empty()) removeAt(_entries.size() - 1, {});
    pushEntry(page, name);
}

QWidget* Navigator::build(const QString& name, const QVariantMap& arguments) {
    const auto found = _routes.find(name);
    if (found == _routes.end()) {
        Utils::toast(QStringLiteral("页面不存在: ") + name);
        return nullptr;
    }
    return found->second(arguments);
}

void Navigator::push(const QString& name, const QVariantMap& arguments, bool allowDuplicate) {
    // Compares with the top page only: a route open further down is opened a second time.
    if (!allowDuplicate && currentRouteName() == name) return;
    if (QWidget* page = build(name, arguments)) pushEntry(page, name);
}

// Takes its parameters by value so that they live in the coroutine's frame. When the route is
// already on top or unknown, page stays null, await_ready is true and the result is an invalid
// QVariant without any suspension.
Task<QVariant> Navigator::pushForResult(QString name, QVariantMap arguments) {
    QWidget* page = currentRouteName() == name ? nullptr : build(name, arguments);
    if (page) pushEntry(page, name);
    const QVariant result = co_await ResultAwaiter{this, nullptr, page};
    co_return result;
}

void Navigator::ResultAwaiter::await_suspend(std::coroutine_handle<> handle) {
    for (auto& entry : navigator->_entries) {
        if (entry.page == page) {
            entry.waiter = handle;
            // Shared between entry and awaiter, because removeAt erases the entry before
            // await_resume reads the value.
            entry.result = std::make_shared<QVariant>();
            result = entry.result;
            return;
        }
    }
    // The page is already gone: resume at once, without a result.
    QMetaObject::invokeMethod(navigator, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void Navigator::pushPage(QWidget* page, const QString& name) { pushEntry(page, name); }

void Navigator::pushEntry(QWidget* page, const QString& name) {
    addWidget(page);
    // Recorded before routeChanged is emitted, so a slot that asks for currentRouteName() gets the
    // new page.
    _entries.push_back({page, name, {}, {}});
    setCurrentWidget(page);
    page->setFocus();
    Q_EMIT routeChanged(name);
}

void Navigator::pop(const QVariant& result) {
    if (_entries.size() > 1) removeAt(_entries.size() - 1, result);
}

void Navigator::close(QWidget* page, const QVariant& result) {
    // Starts at 1 so that the root cannot be closed; a page not found is ignored.
    for (size_t i = 1; i < _entries.size(); ++i) {
        if (_entries[i].page == page) {
            removeAt(i, result);
            return;
        }
    }
}

// Returns whether the event is used up, not whether a page closed: a page that refuses still gives
// true. Only with nothing above the root does the event travel on.
bool Navigator::back() {
    if (_entries.size() <= 1) return false;
    if (auto* page = qobject_cast<Page*>(currentPage()); page && !page->canGoBack()) return true;
    pop();
    return true;
}

// Takes the entry out first, so slots called from here on see the stack without it. Closing index
// 1 of [home, list, detail] leaves [home, detail]; detail stays current, yet routeChanged is
// emitted for it again.
void Navigator::removeAt(size_t index, const QVariant& result) {
    Entry entry = std::move(_entries[index]);
    _entries.erase(_entries.begin() + std::ptrdiff_t(index));
    if (entry.page) {
        removeWidget(entry.page);
        entry.page->hide();
        // Deferred because the call may come from one of the page's own handlers, such as a click
        // on its back arrow.
        entry.page->deleteLater();
    }
    if (!_entries.empty()) {
        setCurrentWidget(_entries.back().page);
        if (_entries.back().page) _entries.back().page->setFocus();
        Q_EMIT routeChanged(_entries.back().name);
    }
    if (entry.waiter) {
        *entry.result = result;
        // Queued, so the coroutine continues from the event loop and not in the middle of this
        // removal.
        QMetaObject::invokeMethod(this, [handle = entry.waiter] { handle.resume(); }, Qt::QueuedConnection);
    }
}

QString Navigator::currentRouteName() const { return _entries.empty() ? QString() : _entries.back().name; }

QWidget* Navigator::currentPage() const { return _entries.empty() ? nullptr : _entries.back().page.data(); }

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    // Only events of this navigator's own window, and only when no popup or dialog is above it.
    const auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees the events of all its objects, so unrelated ones
    // leave here first. An unhandled key also climbs from parent to parent through this filter;
    // the focus test below lets Esc count once.
    if (!widget || widget->window() != window() || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget() || Scrim::openCount() > 0)
        return false;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton)
        return back();
    // With no widget focused, the key goes to the window itself; Esc goes back then too.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (widget == QApplication::focusWidget() || (!QApplication::focusWidget() && widget == window())))
        return back();
    return false;
}

std::vector<QPointer<Page>> Navigator::pagesThatAsk() const {
    // QPointers, because a page may be destroyed while the caller is still asking another one.
    std::vector<QPointer<Page>> pages;
    for (auto entry = _entries.rbegin(); entry != _entries.rend(); ++entry)
        if (auto* page = qobject_cast<Page*>(entry->page.data()); page && page->asksBeforeClosing())
            pages.emplace_back(page);
    return pages;
}
