// A child of the start-up benchmarks: starts either Korvi (on the folders given, as a user's later
// starts find their library) or a bare Qt window with one Chinese label, and prints
// "painted <resident kB>" once that window has painted its first frame, then ends.
//   korvi_startup_probe --bare | FOLDER [--shelf]
// With --shelf the frame counts once the shelf's works (or its empty state) have painted.
#include "app/application.h"
#include "app/shell.h"
#include "page/favorite/favorite_controller.h"
#include "page/favorite/favorite_page.h"
#include "page/home/home_page.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "widget/navigator.h"
#include "widget/work_list_view.h"

#include "bench_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// Reports once the watched widget has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_done && watched->isWidgetType() && matches(watched)) {
            _done = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %ld\n", Bench::residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }
    std::function<bool(QObject*)> matches;

private:
    bool _done = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    if (!bare) Application::prepare();
    QApplication app(argc, argv);
    FirstPaint paint;
    app.installEventFilter(&paint);
    if (bare) {
        QLabel label(QStringLiteral("正在加载书架"));
        paint.matches = [&](QObject* widget) { return widget == &label; };
        label.resize(1280, 800);
        label.show();
        return app.exec();
    }
    QTemporaryDir scratch;
    const Folders::Override folders(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path());
    DataProtection::setKeyringEnabled(false);
    Application::setUp(app);
    Shell* shell = Application::start();
    const bool shelf = argc > 2 && std::strcmp(argv[2], "--shelf") == 0;
    paint.matches = [shell, shelf](QObject* object) {
        auto* home = qobject_cast<HomePage*>(shell->navigator()->currentPage());
        auto* widget = static_cast<QWidget*>(object);
        if (!home || !(widget == home || home->isAncestorOf(widget))) return false;
        if (!shelf) return true;  // the home screen counts once its own page area has painted
        auto* page = home->findChild<FavoritePage*>();
        if (!page) return false;
        if (page->controller()->works().empty()) return page->isAncestorOf(widget);
        return widget == page->view()->viewport();
    };
    return app.exec();
}
