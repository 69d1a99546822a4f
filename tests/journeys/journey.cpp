/*
 * Starts the real application inside the test process, acts on its widgets with mouse clicks and
 * shuts it down so that it can be started again. launch() comes first and fills _shell, which the
 * lookups and clicks then search. Widgets are found by the text they show, and results are awaited
 * by turning the event loop, since much of the program's work ends later. quit() undoes the
 * process-wide state a real exit would drop, while the scratch folders stay until the fixture
 * goes.
 */
#include "journey.h"

#include "widget/navigation.h"

#include "api/script/js_engine_pool.h"
#include "app/application.h"
#include "database/data_base.h"
#include "media/audio_handler.h"
#include "media/bt_server_api.h"
#include "page/home/home_page.h"
#include "support/wait_until.h"
#include "widget/navigator.h"
#include "widget/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

Journey::Journey() = default;

// A failed ASSERT returns from the test early, so the program may still be running here and is
// closed before the next test starts.
Journey::~Journey() {
    if (_shell) quit();
}

Shell* Journey::launch(const QStringList& items) {
    _shell = Application::start(items);
    _shell->resize(1280, 800);
    const bool home = waitUntil([this] { return navigator() && qobject_cast<HomePage*>(navigator()->currentPage()); });
    EXPECT_TRUE(home) << "the home screen did not appear";
    return _shell;
}

void Journey::quit() {
    if (!_shell) return;
    BTServerApi::instance().abortRequests();  // as the program's end does
    _shell->close();
    // _shell is a QPointer and turns null when the window is destroyed, so this waits for its
    // deletion and not just for it to be hidden.
    waitUntil([this] { return _shell.isNull(); });
    // What closes with the process: the database and the rules' script engines. A journey's next launch is
    // a new start.
    JsEnginePool::instance().closeAll();
    // The next launch begins without a work playing, as a new process does.
    MyAudioService::install(nullptr);
    MyAudioService::init();
    DataBaseUtils::setDatabase(nullptr);
    Theme::instance().setMode(ThemeMode::System);
}

// Null before the window exists or after it is gone, which is why launch() tests it before asking
// for the page.
Navigator* Journey::navigator() const { return _shell ? _shell->navigator() : nullptr; }

// The leading :: picks the free function; without it the method would call itself.
bool Journey::waitUntil(const std::function<bool()>& condition, int ms) { return ::waitUntil(condition, ms); }

bool Journey::matches(const QWidget* widget, const QString& text) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->text() == text)
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->text() == text) return true;
    // Covers widgets without text of their own, such as icon buttons.
    return widget->toolTip() == text || widget->accessibleName() == text;
}

void Journey::click(QWidget* widget, QPoint at) {
    ASSERT_TRUE(widget);
    // A null point means the centre, so (0, 0) cannot be asked for as a place to click.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

void Journey::openTab(const QString& label) {
    for (NavigationBase* navigation : _shell->findChildren<NavigationBase*>()) {
        // A hidden navigation may still be among the children, and a click on it would reach
        // nothing the user sees.
        if (!navigation->isVisible()) continue;
        const QRect at = navigation->destinationRect(label);
        ASSERT_TRUE(at.isValid()) << "no tab " << label.toStdString();
        click(navigation, at.center());
        return;
    }
    ADD_FAILURE() << "no navigation shown";
}

void Journey::clickText(const QString& text) {
    QWidget* target = find<QWidget>(text);
    ASSERT_TRUE(target) << "nothing visible shows " << text.toStdString();
    // A label inside a row: the click goes to the row, as the mouse's would.
    QWidget* receiver = target;
    while (receiver->parentWidget() && qobject_cast<QLabel*>(receiver)) receiver = receiver->parentWidget();
    click(receiver);
}

void Journey::chooseFromMenu(const QString& text) {
    QMenu* menu = nullptr;
    // The condition also stores the popup it finds in menu, which the loop below reads.
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    for (QAction* action : menu->actions()) {
        if (action->text() != text) continue;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
    }
    FAIL() << "the menu has no entry " << text.toStdString();
}
