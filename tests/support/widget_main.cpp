// Test programs of pages and widgets run in a QApplication with the program's icons, theme and style.
#include "widget/icons.h"
#include "widget/theme.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    // Without a window system the web view needs a shared GL context, as the program's main sets.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Icons::load();
    Theme::instance().apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
