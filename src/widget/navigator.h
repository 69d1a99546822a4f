// The stack of full-window pages, reached by route name with arguments.
#pragma once
#include "utils/task.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVariantMap>
#include <coroutine>
#include <functional>
#include <map>
#include <vector>

// Pages that must return a result, or that hold unsaved work, say whether going back may close them.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool canGoBack() { return true; }
    // A page that asks before going back would lose unsaved work asks the same when the window closes:
    // whether it holds such work now, and the question, true once the window may close (saved, or the work
    // given up) and false to stay.
    virtual bool asksBeforeClosing() const { return false; }
    virtual Task<bool> confirmClose() { co_return true; }
};

class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const QVariantMap& arguments)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator of the main window; pages and dialogs open routes through it.
    static Navigator* main();
    static void setMain(Navigator* navigator);

    void addRoute(const QString& name, Builder builder);
    bool hasRoute(const QString& name) const;

    // The first page, under the given name; it is never popped.
    void setRoot(QWidget* page, const QString& name);

    // Opens a route; opening the route already on top does nothing unless duplicates are allowed.
    void push(const QString& name, const QVariantMap& arguments = {}, bool allowDuplicate = false);
    // Opens a route and resumes with the result its page closes with (invalid when none).
    Task<QVariant> pushForResult(QString name, QVariantMap arguments = {});
    // Opens a page made by the caller, outside the route table.
    void pushPage(QWidget* page, const QString& name = {});

    // Closes the top page, handing `result` to whoever waits for it.
    void pop(const QVariant& result = {});
    // Closes the given page if it is on the stack (the top one or any below it).
    void close(QWidget* page, const QVariant& result = {});
    // Goes back if the top page allows it: Esc, the mouse's back button, the app bar's arrow.
    bool back();

    // The pages on the stack that ask before the window closes, the top one first.
    std::vector<QPointer<Page>> pagesThatAsk() const;

    QString currentRouteName() const;
    QWidget* currentPage() const;
    int depth() const { return int(_entries.size()); }

Q_SIGNALS:
    void routeChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        QString name;
        std::coroutine_handle<> waiter;
        std::shared_ptr<QVariant> result;
    };

    struct ResultAwaiter {
        Navigator* navigator;
        std::shared_ptr<QVariant> result;
        QWidget* page;
        bool await_ready() const noexcept { return page == nullptr; }
        void await_suspend(std::coroutine_handle<> handle);
        QVariant await_resume() const { return result ? *result : QVariant(); }
    };

    QWidget* build(const QString& name, const QVariantMap& arguments);
    void pushEntry(QWidget* page, const QString& name);
    void removeAt(size_t index, const QVariant& result);

    std::map<QString, Builder> _routes;
    std::vector<Entry> _entries;
};
