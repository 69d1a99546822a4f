// Korvi's entry point.
#include "app/application.h"
#include "app/links.h"
#include "app/shell.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    Application::prepare();
    QApplication app(argc, argv);

    // Everything after the program's name is a link or a file to open, never an option; a relative path means
    // the caller's folder, also for the program that may receive it.
    const QStringList items = Links::resolvedAgainst(QApplication::arguments().mid(1), QDir::currentPath());
    // One library has one program: a second start hands its items to the one that holds it, however busy.
    SingleInstance instance(QStringLiteral("korvi"), Folders::applicationSupport());
    switch (instance.claim(items)) {
        case SingleInstance::Start::Run: break;
        case SingleInstance::Start::HandedOver: return 0;
        case SingleInstance::Start::Refused: return 1;
    }

    Termination::quitOnRequest(app);
    Application::setUp(app);
    Shell* shell = Application::start(items);
    QObject::connect(&instance, &SingleInstance::received, shell, &Shell::deliver);
    return app.exec();
}
