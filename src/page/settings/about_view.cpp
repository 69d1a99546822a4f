/*
 * Lays out the tab's sections of rows and connects them to what they open. Rows with a route push
 * a page through the main navigator; night mode opens a menu whose choice goes to the
 * SettingsController; cache clearing runs as a coroutine behind a confirmation dialog. The night
 * mode row shows the current code at construction and afterwards follows the controller's
 * themeModeChanged signal.
 */
#include "page/settings/about_view.h"

#include "page/settings/about_page.h"
#include "page/settings/settings_controller.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/theme.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The strings are literals; title is read as UTF-8, while icon and route are read as Latin-1 and
// so should stay ASCII.
struct Entry {
    const char* icon;
    const char* title;
    const char* route;
    QVariantMap arguments;
};

}  // namespace

AboutView::AboutView(QWidget* parent) : QWidget(parent), _controller(new SettingsController(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("我的"), false, true);
    auto* about = makeButton(QStringLiteral("关于"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(about);
    connect(about, &QPushButton::clicked, this, [] { Navigator::main()->pushPage(new AboutPage); });
    QWidget* content = frame.contentWidget;
    QVBoxLayout* column = frame.content;

    // Entries whose page is not part of this build are left out rather than shown dead.
    const auto addEntries = [&](const QString& header, std::initializer_list<Entry> entries) {
        auto* section = new SettingsSection(header, content);
        for (const auto& entry : entries) {
            if (!Navigator::main() || !Navigator::main()->hasRoute(QString::fromLatin1(entry.route))) continue;
            auto* row = section->addRow(QString::fromLatin1(entry.icon), QString::fromUtf8(entry.title));
            // The route and arguments are copied because the list of entries is gone by the time a
            // row is clicked.
            connect(row, &SettingsRow::clicked, this,
                    [route = QString::fromLatin1(entry.route), args = entry.arguments] {
                        Navigator::main()->push(route, args);
                    });
        }
        column->addWidget(section);
        // Handed back so that a row without a route, such as night mode, can follow the listed
        // ones.
        return section;
    };
    addEntries(QStringLiteral("应用"), {{"construction", "管理站点", "/manageSite", {}},
                                        {"send", "历史记录", "/history", {}},
                                        {"hub", "磁力解析", "/btServerView", {{QStringLiteral("url"), QVariant()}}},
                                        {"inbox", "备份管理", "/backup", {}},
                                        {"view_in_ar", "快速分类", "/category", {}}});
    auto* settings = addEntries(QStringLiteral("设置"), {{"auto_fix_high", "网络设置", "/proxySetting", {}}});
    _nightMode = settings->addRow(QStringLiteral("dark_mode"), QStringLiteral("夜间模式"));
    // value() gives an empty text when the code has no label, where a plain index would be out of
    // range.
    _nightMode->setValueText(SettingsController::themeModeLabels().value(int(SettingsController::themeModeCode())));
    connect(_nightMode, &SettingsRow::clicked, this, &AboutView::openNightModeMenu);
    connect(_controller, &SettingsController::themeModeChanged, this,
            [this](qint64 code) { _nightMode->setValueText(SettingsController::themeModeLabels().value(int(code))); });
    auto* other = new SettingsSection(QStringLiteral("其他"), content);
    auto* clear = other->addRow(QStringLiteral("restart_alt"), QStringLiteral("清理缓存"));
    connect(clear, &SettingsRow::clicked, this, &AboutView::openClearCacheDialog);
    column->addWidget(other);
    column->addStretch(1);  // the room left over goes below the sections, not into their rows
}

void AboutView::openNightModeMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const qint64 current = SettingsController::themeModeCode();
    for (int code = 0; code < SettingsController::themeModeLabels().size(); ++code) {
        QAction* action = menu->addAction(SettingsController::themeModeLabels()[code]);
        action->setCheckable(true);
        action->setChecked(code == current);
        // The position in the label list is the code itself. The row's text is left to the signal
        // handler set up in the constructor.
        connect(action, &QAction::triggered, this, [this, code] { _controller->chooseThemeMode(code); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("返回"));
    // Opens 200 pixels left of the row's right end: a row 500 wide gives x = 300.
    menu->popup(_nightMode->mapToGlobal(QPoint(_nightMode->width() - 200, _nightMode->height())));
}

void AboutView::openClearCacheDialog() {
    auto* dialog = new Dialog(this, QStringLiteral("清理缓存"));
    dialog->setMessage(QStringLiteral("此操作将会清除图片,小说等一系列缓存,请确定是否继续！"));
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    auto* start = dialog->addButton(QStringLiteral("立即清理"), ButtonVariant::Filled, 1, [this, dialog] {
        // The dialog stays open while the run lasts and closes itself at the end.
        launch([](QPointer<Dialog> open, QPointer<SettingsController> controller) -> Task<> {
            // Both pointers are QPointers passed as parameters: they live in the coroutine's frame
            // and turn null if the dialog or the controller is destroyed first.
            if (controller) co_await controller->clearCache();
            if (open) open->done(1);
        }(dialog, _controller));
        return false;
    });
    // Disables the button on the click that starts the run, so it can't start a second one. It is
    // a separate connection because start has no value until addButton() returns.
    connect(start, &QPushButton::clicked, start, [start] { start->setEnabled(false); });
    dialog->open();
}
