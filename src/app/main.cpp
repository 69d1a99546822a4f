// Korvi's entry point.
#include "app/shell.h"
#include "platform/single_instance.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    // Without a window system the web view needs a shared GL context, or it fails at its first page.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvi"));
    QApplication::setApplicationDisplayName(QStringLiteral("是你的Korvi"));
    // The media library parses numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    // Everything after the program's name is a link or a file to open, never an option.
    const QStringList items = QApplication::arguments().mid(1);
    SingleInstance instance(QStringLiteral("korvi"));
    if (instance.handOver(items, 500)) return 0;
    instance.listen();

    Icons::load();
    Theme::instance().apply(app);
    Shell shell;
    QObject::connect(&instance, &SingleInstance::received, &shell, &Shell::deliver);
    shell.show();
    launch(shell.start());
    if (!items.isEmpty()) shell.deliver(items);
    return app.exec();
}
