// Korvi's entry point.
#include "app/application.h"
#include "app/shell.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

#include <QApplication>

int main(int argc, char** argv) {
    Application::prepare();
    QApplication app(argc, argv);

    // Everything after the program's name is a link or a file to open, never an option.
    const QStringList items = QApplication::arguments().mid(1);
    SingleInstance instance(QStringLiteral("korvi"));
    if (instance.handOver(items, 500)) return 0;
    instance.listen();

    Termination::quitOnRequest(app);
    Application::setUp(app);
    Shell* shell = Application::start(items);
    QObject::connect(&instance, &SingleInstance::received, shell, &Shell::deliver);
    return app.exec();
}
