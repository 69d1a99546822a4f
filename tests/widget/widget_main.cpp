// The widget tests run in a QApplication with the program's theme and icon fonts.
#include "widget/icons.h"
#include "widget/theme.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Icons::load();
    Theme::instance().apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
