// The navigator's way back: Esc goes back from the focused widget, and from the window when nothing holds focus.
#include "widget/navigator.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

TEST(Navigator, EscGoesBackFromTheFocusedWidgetAndFromTheWindowWhenNothingHoldsFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* navigator = new Navigator(&window);
    layout->addWidget(navigator);
    navigator->setRoot(new QWidget, QStringLiteral("/"));
    window.show();

    auto* page = new Page;
    auto* field = new QLineEdit(page);
    // The root counts as depth 1, so this push makes it 2 and a working Esc brings it back to 1.
    navigator->pushPage(page, QStringLiteral("/field"));
    field->setFocus();
    // QTest delivers the key to the widget it is given, so the focus holder is looked up first to
    // follow the path a real key press takes.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    navigator->pushPage(new Page, QStringLiteral("/bare"));
    // With a focus holder left over, the next key press would not cover the window's own handling,
    // so the assertion below ends the test in that case.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; })) << "Esc on the window without focus did nothing";
}
