// Writes a picture of every page and main dialog, light and dark, narrow and wide:
//   korvi_screenshots DIR
// Each picture is named <page>-<light|dark>-<narrow|wide>.png. The program runs on scratch folders.
#include "app/application.h"
#include "app/shell.h"
#include "database/data_base.h"
#include "page/home/home_page.h"
#include "page/settings/about_page.h"
#include "support/scratch.h"
#include "widget/navigator.h"
#include "widget/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void settle(int ms = 150) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitUntil(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One screen: how to reach it from the home screen, and how to leave it again.
struct Screen {
    QString name;
    std::function<void(Shell&)> open;
    std::function<void(Shell&)> close = [](Shell& shell) {
        while (shell.navigator()->depth() > 1) shell.navigator()->pop();
    };
};

void clickRow(Shell& shell, const QString& text) {
    for (QLabel* label : shell.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text && label->parentWidget()) {
            QTest::mouseClick(label->parentWidget(), Qt::LeftButton);
            return;
        }
    }
}

std::vector<Screen> screens() {
    const auto route = [](const char* name) {
        return [name](Shell& shell) { shell.navigator()->push(QString::fromLatin1(name)); };
    };
    return {
        {QStringLiteral("home"), [](Shell&) {}},
        {QStringLiteral("about"), [](Shell& shell) { shell.navigator()->pushPage(new AboutPage); }},
        {QStringLiteral("proxySetting"), route("/proxySetting")},
        {QStringLiteral("manageSite"), route("/manageSite")},
        {QStringLiteral("improtRule"), route("/improtRule")},
        {QStringLiteral("empty"), route("/empty")},
        {QStringLiteral("clear-cache-dialog"), [](Shell& shell) { clickRow(shell, QStringLiteral("清理缓存")); },
         [](Shell& shell) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    Application::prepare();
    QApplication app(argc, argv);
    Application::setUp(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvi_screenshots DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    ScratchFolders folders;
    Shell* shell = Application::start();
    if (!waitUntil([&] { return qobject_cast<HomePage*>(shell->navigator()->currentPage()) != nullptr; })) {
        std::fprintf(stderr, "the home screen did not appear\n");
        return 1;
    }
    int written = 0;
    for (const auto& [theme, themeName] : {std::pair{ThemeMode::Light, "light"}, std::pair{ThemeMode::Dark, "dark"}}) {
        Theme::instance().setMode(theme);
        for (const auto& [size, sizeName] :
             {std::pair{QSize(420, 800), "narrow"}, std::pair{QSize(1280, 800), "wide"}}) {
            shell->resize(size);
            settle();
            for (const Screen& screen : screens()) {
                screen.open(*shell);
                // The pointer rests outside the window, so that no hover layer shows in the picture.
                QCursor::setPos(shell->mapToGlobal(QPoint(shell->width() + 50, shell->height() + 50)));
                settle(400);
                const QString file = QDir(out).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(screen.name, QLatin1String(themeName), QLatin1String(sizeName)));
                if (shell->grab().save(file)) ++written;
                screen.close(*shell);
                settle();
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(out));
    shell->close();
    settle();
    DataBaseUtils::setDatabase(nullptr);
    return written > 0 ? 0 : 1;
}
