// A journey: the application started on scratch folders, and the means to act on it as a person would.
#pragma once
#include "app/shell.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>
#include <functional>

class Navigator;

class Journey : public ::testing::Test {
protected:
    Journey();
    ~Journey() override;

    // Starts the program as main does and waits until the home screen is shown.
    Shell* launch(const QStringList& items = {});
    // Closes the window as the user would, letting everything it started finish.
    void quit();

    Navigator* navigator() const;
    // Waits (turning the event loop) until the condition holds; fails the test after `ms`.
    static bool waitUntil(const std::function<bool()>& condition, int ms = 10000);

    // The visible widget of type T whose text, title or tool tip is `text`.
    template <class T>
    T* find(const QString& text) const {
        for (T* widget : _shell->findChildren<T*>())
            if (widget->isVisible() && matches(widget, text)) return widget;
        return nullptr;
    }
    void click(QWidget* widget, QPoint at = {});
    void clickText(const QString& text);  // the visible widget showing `text`
    // Clicks the home screen's tab of that label, in the rail or the bar.
    void openTab(const QString& label);
    // Waits for the popup menu and clicks its entry `text`.
    void chooseFromMenu(const QString& text);

    ScratchFolders folders;
    QPointer<Shell> _shell;

private:
    static bool matches(const QWidget* widget, const QString& text);
};
