// A child of the start-up benchmark: starts either Korvi (on the folders given, as a user's later
// starts find their library) or a bare Qt window with one Chinese label, and prints
// "painted <resident kB>" once that window has painted its first frame, then ends.
#include "app/application.h"
#include "app/shell.h"
#include "page/home/home_page.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "widget/navigator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Reports once the watched widget has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_done && watched->isWidgetType() && matches(watched)) {
            _done = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %ld\n", residentKilobytes());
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
    // The home screen counts once its own page area has painted.
    paint.matches = [shell](QObject* widget) {
        auto* home = qobject_cast<HomePage*>(shell->navigator()->currentPage());
        return home && (widget == home || home->isAncestorOf(static_cast<QWidget*>(widget)));
    };
    return app.exec();
}
