#include "app/application.h"
#include "platform/freed_memory.h"

#include "app/shell.h"
#include "database/data_base.h"
#include "media/audio_handler.h"
#include "media/video_adapter.h"
#include "page/magnet/magnet_select_view.h"
#include "page/video/video_player_model.h"
#include "utils/task.h"
#include "utils/toast.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>
#include <clocale>

namespace Application {

void prepare() {
    FreedMemory::boundLargeBlocks();
    // Without a window system the web view needs a shared GL context, or it fails at its first page.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void setUp(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("korvi"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.svg")));
    // The program speaks Chinese only, and so do Qt's own widgets: file dialogs, the menus of text fields.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* toolkit = new QTranslator(&app);
    if (toolkit->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    // The media library parses numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    Icons::load();
    Theme::instance().apply(app);
    // A failure of any operation started from the interface becomes a toast; none is swallowed.
    TaskErrors::setHandler([](const QString& text) { Utils::toast(QStringLiteral("错误!") + text); });
    // One background audio player for the process; it loads the media library only when it first plays.
    MyAudioService::init();
    // A video that starts stops the background audio.
    KorviVideoAdapter::setVideoStartedHook([] {
        if (AudioPlayerHandler* handler = MyAudioService::handler()) launch(handler->clear());
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { MyAudioService::install(nullptr); });
    // A magnet content of a rule plays the file the user picks from the torrent.
    VideoPlayerModel::setMagnetResolver(&MagnetSelectView::resolveMagnet);
}

Shell* start(const QStringList& items, std::function<QString()> claim) {
    auto* shell = new Shell;
    shell->setClaim(std::move(claim));
    shell->setAttribute(Qt::WA_DeleteOnClose);
    shell->show();
    launch(shell->start());
    if (!items.isEmpty()) shell->deliver(items);
    return shell;
}

void finish() {
    QThreadPool::globalInstance()->waitForDone();
    DataBaseUtils::setDatabase(nullptr);
}

}  // namespace Application
