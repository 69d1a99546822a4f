// Journeys run in a real QApplication, set up as the program's own.
#include "app/application.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    Application::prepare();
    QApplication app(argc, argv);
    Application::setUp(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
