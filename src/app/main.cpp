// Korvi's entry point.
#include "app/application.h"
#include "app/links.h"
#include "app/shell.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

namespace {

int run(int argc, char** argv, std::unique_ptr<QLockFile>& libraryLock) {
    QApplication app(argc, argv);

    // Everything after the program's name is a link or a file to open, never an option; a relative path means
    // the caller's folder, also for the program that may receive it.
    const QStringList items = Links::resolvedAgainst(QApplication::arguments().mid(1), QDir::currentPath());
    // One library has one program: a second start hands its items to the one that holds it.
    SingleInstance instance(QStringLiteral("korvi"), Folders::applicationSupport());
    const SingleInstance::Start first = instance.claim(items);
    switch (first) {
        case SingleInstance::Start::Run:
        case SingleInstance::Start::Failed: break;  // the window says why, and offers to try again
        case SingleInstance::Start::HandedOver: return 0;
        case SingleInstance::Start::Refused: return 1;
    }

    Termination::quitOnRequest(app);
    Application::setUp(app);
    // The library opens only once this process holds it; a retry of the failure page claims it again.
    std::optional<SingleInstance::Start> claimed = first;  // the start's own claim stands for its first try
    Shell* shell = Application::start(items, [&instance, &claimed, items]() -> QString {
        const SingleInstance::Start result = claimed ? *std::exchange(claimed, std::nullopt) : instance.claim(items);
        switch (result) {
            case SingleInstance::Start::Run: return {};
            case SingleInstance::Start::HandedOver:
                QTimer::singleShot(0, qApp, &QApplication::quit);
                return QStringLiteral("已交给正在运行的程序");
            case SingleInstance::Start::Refused: return QStringLiteral("资料库被另一个程序占用");
            case SingleInstance::Start::Failed: break;
        }
        return instance.failure();
    });
    QObject::connect(&instance, &SingleInstance::received, shell, &Shell::deliver);
    const int code = app.exec();
    // The library closes, with its background work and last writes, while the lock is still held.
    Application::finish();
    libraryLock = instance.takeLock();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Application::prepare();
    // Released last: a start that takes the library finds this program and its library closed.
    std::unique_ptr<QLockFile> libraryLock;
    return run(argc, argv, libraryLock);
}
