/*
 * Builds the main window, brings the application up behind a loading page and then puts the home
 * screen in its place. The constructor sets up routes, the rule host and the event filter; start()
 * then runs the claim, opens the database and HTTP settings through openLibrary(), and waits for
 * the companion library. Items given to deliver() before _ready is set wait in _pending; later
 * ones go straight to Links. Closing takes two passes when pages want to be asked: the first is
 * refused while askPagesThenClose() runs, and that coroutine makes the second.
 */
#include "app/shell.h"

#include "app/app_rule_host.h"
#include "app/links.h"
#include "app/loading_page.h"
#include "app/routes.h"
#include "companion/rust_lib.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/profile.h"
#include "http/http_client.h"
#include "http/http_settings.h"
#include "http/image_cache.h"
#include "page/home/home_page.h"
#include "page/novel/reader_fonts.h"
#include "page/settings/settings_controller.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "utils/build_settings.h"
#include "utils/toast.h"
#include "widget/navigator.h"
#include "widget/theme.h"
#include "widget/toast_overlay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace {
// The local files among dropped items.
QStringList droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    // Web addresses are skipped, so a drag that carries nothing but links gives an empty list and
    // is not accepted as a file drop.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
}  // namespace

// The loading page is held by a QPointer, which turns null once the page is deleted, so start()
// tests it before each use.
Shell::Shell() : _navigator(new Navigator(this)), _links(new Links(this)), _loading(new LoadingPage) {
    setAcceptDrops(true);
    // An application-wide filter sees an event before its target does, which lets eventFilter()
    // take file drops away from text fields.
    qApp->installEventFilter(this);
    setWindowTitle(QStringLiteral("KorviApp - ") + QString::fromLatin1(BuildSettings::version));
    Navigator::setMain(_navigator);
    setCentralWidget(_navigator);
    registerRoutes(*_navigator);
    RuleHost::install(std::make_unique<AppRuleHost>());
    _navigator->setRoot(_loading, QStringLiteral("/appinit"));
    new ToastOverlay(this);
    resize(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a small screen the window leaves room for its frame, which is not known before it is shown.
        const QRect available = screen->availableGeometry();
        // With 1366 x 768 available this gives 1229 x 691; with 1920 x 1080 the caps win and the
        // size stays 1280 x 800.
        resize(std::min(1280, available.width() * 9 / 10), std::min(800, available.height() * 9 / 10));
        move(available.center() - rect().center());
    }
    connect(_loading, &LoadingPage::retryRequested, this, [this] { launch(start()); });
}

// The order matters: the settings record is read after the database has opened, and its proxy and
// time-outs are set before the cache store starts.
Task<> Shell::openLibrary() {
    DataProtection::prepare();
    co_await DataBaseUtils::init();
    // Requests honour the stored proxy and time-outs from the first one on.
    const auto& record = AppDataUniqueMange::appDataUnique();
    Http::setSettings(record ? HttpSettings::fromStored(record->httpProxy.value_or(QString()),
                                                        record->httpConnectTimeOut, record->httpTimeOut)
                             : HttpSettings{});
    co_await HttpClient::initcacheStore();
    SettingsController::addCleaner([] { return HttpClient::clearCacheStore(); });
    SettingsController::addCleaner([] { return KorviCacheManager::clean(); });
}

Task<> Shell::start() {
    // The companion library loads while the database opens; it is ready before the home screen.
    Task<> companion = RustLib::instance().init();
    if (const QString reason = _claim ? _claim() : QString(); !reason.isEmpty()) {
        if (_loading) _loading->showFailure(reason, Folders::applicationSupport());
        co_return;
    }
    try {
        co_await whileAlive(this, openLibrary());
    } catch (const std::exception& error) {
        // The library cannot be opened: say why and offer a way out, not an endless launch view.
        DataBaseUtils::setDatabase(nullptr);
        if (_loading) _loading->showFailure(QString::fromUtf8(error.what()), Folders::applicationSupport());
        co_return;
    }
    // Failures in this block do not stop the start: they end in a ten-second toast, and the home
    // screen is still built.
    try {
        const auto& record = AppDataUniqueMange::appDataUnique();
        if (!record) throw std::runtime_error("没有设置记录");
        Theme::instance().setModeCode(record->themeMode.value_or(0));
        co_await whileAlive(this, std::move(companion));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("加载rust库失败! \n\n") + QString::fromUtf8(error.what()), {.durationMs = 10000});
    }
    loadReaderFont();

    HomePage* home = makeHomePage();
    _navigator->setRoot(home, QStringLiteral("/appinit"));  // the home screen lives inside "/appinit"
    _ready = true;
    Links::registerSchemes();
    // The start's links come once the home screen stands.
    const QStringList pending = std::exchange(_pending, {});
    // The window is the timer's context, so the call is dropped if the window is destroyed within
    // the 20 ms.
    if (!pending.isEmpty()) QTimer::singleShot(20, this, [this, pending] { _links->open(pending); });
}

void Shell::loadReaderFont() {
    try {
        // A missing or broken font is dropped without a word; the reader then draws with its default font.
        const QString family = Profile::instance().novelFontFamily();
        // The dot decides: a value such as "abc.ttf" is loaded, while a plain family name such as
        // "Serif" is left alone.
        if (family.contains(QLatin1Char('.'))) ReaderFonts::load(family);
    } catch (const std::exception&) {
    }
}

void Shell::deliver(const QStringList& items) {
    if (!_ready) {
        _pending += items;
        return;
    }
    if (isHidden()) show();
    // Clearing just the minimised bit keeps the others, so a window that was maximised before
    // comes back maximised.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    _links->open(items);
}

void Shell::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* field = qobject_cast<QWidget*>(watched);
    const bool textField = qobject_cast<QLineEdit*>(watched) || qobject_cast<QTextEdit*>(watched) ||
                           qobject_cast<QPlainTextEdit*>(watched) ||
                           (field && field->parentWidget() &&
                            (qobject_cast<QTextEdit*>(field->parentWidget()) ||
                             qobject_cast<QPlainTextEdit*>(field->parentWidget())));  // their viewports
    // Fields in other top-level windows, such as dialogs, keep their own drop handling.
    if (!textField || !field || field->window() != this) return false;
    // Qt derives the enter and move events from QDropEvent, so one cast serves all three types.
    auto* drag = static_cast<QDropEvent*>(event);
    if (droppedFiles(drag->mimeData()).isEmpty()) return false;  // text stays the field's
    if (type == QEvent::Drop)
        dropEvent(drag);
    else
        drag->acceptProposedAction();
    // Returning true keeps the event from the field, which would otherwise insert the addresses as
    // text.
    return true;
}

void Shell::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    _links->receiveFiles(paths);
}

void Shell::closeEvent(QCloseEvent* event) {
    if (_pagesAgreed || _navigator->pagesThatAsk().empty()) return QMainWindow::closeEvent(event);
    event->ignore();
    // A further attempt to close while the pages are being asked is refused without starting a
    // second round.
    if (!_askingPages) launch(askPagesThenClose());
}

Task<> Shell::askPagesThenClose() {
    // The window can be destroyed while a page waits for its answer; this pointer shows that
    // before any member is touched again.
    const QPointer<Shell> self(this);
    _askingPages = true;
    for (const QPointer<Page>& page : _navigator->pagesThatAsk()) {
        // A page deleted since the list was made has nothing left to ask and counts as agreed.
        const bool agreed = page ? co_await page->confirmClose() : true;
        if (!self) co_return;
        if (!agreed) {
            _askingPages = false;
            co_return;
        }
    }
    _askingPages = false;
    // This must be set before close(), which calls closeEvent() at once and would otherwise begin
    // asking again.
    _pagesAgreed = true;
    close();
}
