// Korvi's entry point.
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/theme.h"
#include "widget/toast_overlay.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Icons::load();
    Theme::instance().apply(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("KorviApp - 1.3.2"));
    auto* navigator = new Navigator(&window);
    Navigator::setMain(navigator);
    window.setCentralWidget(navigator);
    navigator->setRoot(new QWidget, QStringLiteral("/appinit"));
    new ToastOverlay(&window);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
