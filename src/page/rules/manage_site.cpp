/*
 * Shows the stored rules as a searchable list and turns clicks, keys, holds and menu entries into
 * calls on ManageSiteController. The page changes no rule itself: the controller stores the
 * change, and its signals lead back to refresh(), which picks between the status view and the
 * list. Select mode also lives in the controller, and the delegate and the lower bar follow its
 * signal. Mouse input passes eventFilter() before the list sees it, which is how a row's switch
 * and the long press are told from a plain click. Work that waits runs in launched coroutines that
 * hold the page or the controller by QPointer.
 */
#include "page/rules/manage_site.h"

#include "page/rules/check_rule_view.h"
#include "page/rules/improt_rule_dialog.h"
#include "page/rules/manage_site_controller.h"
#include "page/rules/site_rule_delegate.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/page_frame.h"
#include "widget/row_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

const QString editorRoute = QStringLiteral("/manageSite/editSite");
const QString importRoute = QStringLiteral("/improtRule");

// False as well while no main navigator exists, so a caller that has tested a route may use
// Navigator::main() without a null check.
bool routeExists(const QString& route) { return Navigator::main() && Navigator::main()->hasRoute(route); }

Task<> shareOne(QPointer<ManageSiteController> controller, SiteRule rule) {
    // A list of one rule is passed explicitly, so neither the selection nor the shown list plays a
    // part. The flag asks for the encrypted form.
    if (controller) co_await controller->share(std::vector{std::move(rule)}, true);
}

void popupBelow(QMenu* menu, QWidget* anchor) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The anchor's lower right corner. The menu's width is taken off so that the right edges meet:
    // an anchor ending at x 800 and a menu 200 wide put the menu at 600.
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    menu->popup(QPoint(corner.x() - menu->sizeHint().width(), corner.y()));
}

}  // namespace

ManageSite::ManageSite(QWidget* parent)
    : Page(parent),
      _controller(new ManageSiteController(this)),
      _delegate(new SiteRuleDelegate(this)),
      _search(new QLineEdit(this)),
      _body(new QStackedWidget(this)),
      _status(new StatusView(this)),
      _list(new QListView(this)),
      _selectBar(new QWidget(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QStringLiteral("管理站点"));
    frame.content->setContentsMargins(0, Theme::unit, 0, 0);
    frame.content->setSpacing(Theme::unit);
    IconButton* filter = frame.bar->addAction(QStringLiteral("filter_list"), QStringLiteral("筛选"));
    QPushButton* more = makeButton(QStringLiteral("更多"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(more);
    connect(filter, &QAbstractButton::clicked, this, [this, filter] { popupBelow(buildFilterMenu(), filter); });
    connect(more, &QAbstractButton::clicked, this, [this, more] { popupBelow(buildMoreMenu(), more); });

    addSearchRow(frame, _search, QStringLiteral("搜索名称或host或简介"));
    // Each keystroke queries anew; the controller remembers the text and repeats the query when
    // the store changes.
    connect(_search, &QLineEdit::textChanged, _controller,
            [this](const QString& text) { _controller->getRulesByName(text); });

    makeRowList(_list, _controller->model(), _delegate);
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters on purpose: mouse events arrive at the viewport, key events at the list itself.
    // eventFilter() tells them apart by the watched object.
    _list->viewport()->installEventFilter(this);
    _list->installEventFilter(this);
    _body->addWidget(_status);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);

    // The bar of select mode.
    auto* bar = new QHBoxLayout(_selectBar);
    bar->setContentsMargins(Theme::unit, 0, Theme::unit, Theme::unit);
    const struct {
        const char* text;
        std::function<void()> run;
    } actions[] = {
        {"校验",
         [this] {
             // The check list is built from the selection before the view opens, so the view
             // starts with the right total.
             _controller->initCheckRule();
             (new CheckRuleView(this, _controller))->open();
         }},
        {"全选", [this] { _controller->selectAll(); }},
        {"反选", [this] { _controller->selectInvert(); }},
        {"完成", [this] { _controller->setSelectMode(false); }},
        {"删除", [this] { launch(_controller->deleteSelect()); }},
    };
    for (const auto& action : actions) {
        QPushButton* button = makeButton(QString::fromUtf8(action.text), ButtonVariant::Text, _selectBar);
        // The connection keeps its own copy of the function, so the local array may end with the
        // constructor.
        connect(button, &QPushButton::clicked, this, action.run);
        bar->addWidget(button, 1);
    }
    _selectBar->hide();
    frame.content->addWidget(_selectBar);

    _hold.setSingleShot(true);
    // A press held for half a second toggles select mode, both into it and out of it.
    _hold.setInterval(500);
    connect(&_hold, &QTimer::timeout, this, [this] {
        // The button is still down at this point. The flag lets the clicked handler drop the click
        // that the coming release produces, which would otherwise mark or open the row.
        _held = true;
        _controller->setSelectMode(!_controller->selectMode());
    });
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (std::exchange(_held, false)) return;  // the release that ended a hold
        // A copy, since the actions below may reset the model and replace the vector the rule came
        // from.
        const auto rule = ruleAt(index);
        if (!rule) return;
        if (_controller->selectMode())
            _controller->toogleSelect(*rule);
        else
            openRule(*rule);
    });
    connect(_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const auto rule = ruleAt(_list->indexAt(at));
        // A right click below the last row finds no rule and opens no menu.
        if (!rule) return;
        QMenu* menu = buildRowMenu(*rule);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(_list->viewport()->mapToGlobal(at));
    });
    // One button serves two states: after a load error it loads again, on an empty list it leads
    // to the network import. refresh() offers the latter only when the route exists, so the
    // navigator is there.
    connect(_status, &StatusView::actionTriggered, this, [this] {
        if (_controller->loadError())
            _controller->init();
        else
            Navigator::main()->push(importRoute);
    });

    connect(_controller, &ManageSiteController::loadingChanged, this, &ManageSite::refresh);
    connect(_controller, &ManageSiteController::rulesChanged, this, &ManageSite::refresh);
    connect(_controller, &ManageSiteController::selectModeChanged, this, [this](bool on) {
        _delegate->setSelectMode(on);
        _selectBar->setVisible(on);
        _list->viewport()->update();
    });
    // Gives the page a first state. init() comes last because it emits loadingChanged before it
    // returns, and the connections above must already stand to catch it.
    refresh();
    _controller->init();
}

void ManageSite::refresh() {
    // The order of the tests matters: after a failed load the shown rules can be empty too, and
    // the error must win over the "no rules" text.
    if (_controller->isLoading()) {
        _status->showLoading();
        _body->setCurrentWidget(_status);
    } else if (_controller->loadError()) {
        _status->showError(*_controller->loadError());
        _body->setCurrentWidget(_status);
    } else if (_controller->shownRules().empty()) {
        // A search of blanks counts as none, as it does in getRulesByName(). Only a real search
        // says that nothing was found, and it offers no import button.
        const bool searching = _controller->lastSearch() && !_controller->lastSearch()->trimmed().isEmpty();
        _status->showEmpty(searching ? QStringLiteral("没有找到规则") : QStringLiteral("暂无规则"),
                           QStringLiteral("inbox"),
                           !searching && routeExists(importRoute) ? QStringLiteral("网络导入") : QString());
        _body->setCurrentWidget(_status);
    } else {
        _body->setCurrentWidget(_list);
    }
}

std::optional<SiteRule> ManageSite::ruleAt(const QModelIndex& index) const {
    // An index can outlast the rows it was made for, so the row is tested against the current list
    // before it is used.
    if (!index.isValid() || index.row() >= int(_controller->shownRules().size())) return std::nullopt;
    return _controller->shownRules()[size_t(index.row())];
}

QMenu* ManageSite::buildFilterMenu() {
    auto* menu = new QMenu(this);
    for (int i = 0; i < siteManageTypeCount; ++i) {
        // The cast needs the enumerators to run from 0 to siteManageTypeCount - 1 without a gap.
        const auto type = SiteManageType(i);
        QAction* action = menu->addAction(siteManageTypeLabel(type));
        action->setCheckable(true);
        // The mark is right for this one opening; the menu is built afresh each time the button is
        // clicked.
        action->setChecked(type == _controller->filter());
        connect(action, &QAction::triggered, this, [this, type] { _controller->select(type); });
    }
    return menu;
}

QMenu* ManageSite::buildMoreMenu() {
    auto* menu = new QMenu(this);
    // An entry whose route is not registered is left out rather than shown disabled.
    if (routeExists(editorRoute))
        connect(menu->addAction(QStringLiteral("新建规则")), &QAction::triggered, this,
                [] { Navigator::main()->push(editorRoute, {{QStringLiteral("siteRule"), QVariant()}}); });
    connect(menu->addAction(QStringLiteral("从剪辑版导入")), &QAction::triggered, this,
            &ManageSite::importFromClipboard);
    connect(menu->addAction(QStringLiteral("本地导入")), &QAction::triggered, this, &ManageSite::importFromFile);
    if (routeExists(importRoute))
        connect(menu->addAction(QStringLiteral("网络导入")), &QAction::triggered, this,
                [] { Navigator::main()->push(importRoute); });
    for (const bool encrypt : {true, false}) {
        QAction* share = menu->addAction(encrypt ? QStringLiteral("分享规则") : QStringLiteral("分享JSON规则"));
        connect(share, &QAction::triggered, this, [this, encrypt] {
            // The lambda captures nothing and takes its values as parameters. Parameters are kept
            // in the coroutine's frame, whereas captures would die with the temporary lambda at
            // the first suspension.
            launch([](QPointer<ManageSiteController> c, bool e) -> Task<> {
                // With no selection at all markedRules() yields none, and share() then takes every
                // shown rule.
                if (c) co_await c->share(c->markedRules(), e);
            }(_controller, encrypt));
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("删除所有")), &QAction::triggered, this, &ManageSite::deleteEverything);
    return menu;
}

QMenu* ManageSite::buildRowMenu(const SiteRule& rule) {
    auto* menu = new QMenu(this);
    connect(menu->addAction(rule.topTime ? QStringLiteral("取消置顶") : QStringLiteral("置顶")), &QAction::triggered,
            this, [this, rule] { _controller->toggleTop(rule); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [rule] { QGuiApplication::clipboard()->setText(ManageSiteController::copyText(rule)); });
    connect(menu->addAction(QStringLiteral("分享")), &QAction::triggered, this,
            [this, rule] { launch(shareOne(_controller, rule)); });
    connect(menu->addAction(QStringLiteral("副本")), &QAction::triggered, this, [this, rule] {
        // The copy is made only after afterPassword() lets the rule through, so a locked rule asks
        // for its password first.
        afterPassword(rule, [this](const SiteRule& open) { launch(_controller->copyRule(open)); });
    });
    if (routeExists(editorRoute))
        connect(menu->addAction(QStringLiteral("编辑")), &QAction::triggered, this, [this, rule] { openRule(rule); });
    menu->addSeparator();
    // The label and the action both read the mode, the label when the menu is built and the action
    // when it is chosen.
    connect(menu->addAction(_controller->selectMode() ? QStringLiteral("完成多选") : QStringLiteral("多选")),
            &QAction::triggered, this, [this] { _controller->setSelectMode(!_controller->selectMode()); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("删除"));
    remove->setShortcut(QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, [this, rule] { launch(_controller->deleteRule(rule)); });
    return menu;
}

void ManageSite::openRule(const SiteRule& rule) {
    // Without an editor the call ends here, before any password is asked.
    if (!routeExists(editorRoute)) return;
    afterPassword(rule, [](const SiteRule& open) {
        Navigator::main()->push(editorRoute, {{QStringLiteral("siteRule"), QVariant::fromValue(open.copyWith())}});
    });
}

void ManageSite::afterPassword(const SiteRule& rule, std::function<void(const SiteRule&)> then) {
    // An open rule runs `then` at once, inside this call; a locked one runs it later, after the
    // dialog. Callers must not count on either.
    if (!rule.isLocked()) {
        then(rule);
        return;
    }
    // The rule and the callback move into the coroutine's parameters, since the caller's reference
    // may be gone by the time the dialog closes.
    launch([](QPointer<ManageSite> page, SiteRule locked, std::function<void(const SiteRule&)> next) -> Task<> {
        const std::optional<bool> right = co_await showPassWord(page, locked);
        // Nothing happens when the dialog was closed without an answer or the page went away
        // meanwhile. Only a wrong password brings a toast.
        if (!right || !page) co_return;
        if (*right)
            next(locked);
        else
            Utils::toast(QStringLiteral("密码错误!"));
    }(this, rule, std::move(then)));
}

Task<std::optional<bool>> ManageSite::showPassWord(QWidget* host, SiteRule rule) {
    auto* dialog = new Dialog(host, QStringLiteral("规则被加密"));
    dialog->setDismissible(false);
    dialog->setMessage(QStringLiteral("规则被作者加密,修改需要输入密码"));
    auto* field = new QLineEdit(dialog);
    field->setEchoMode(QLineEdit::Password);
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("关闭"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1);
    // The coroutine rests here until the dialog ends; no text means that the user closed it, which
    // stays apart from a wrong password.
    const std::optional<QString> typed = co_await enteredText(dialog, field);
    if (!typed) co_return std::nullopt;
    co_return ManageSiteController::checkPassword(rule, *typed);
}

void ManageSite::importFromClipboard() {
    const std::optional<Json> value = ManageSiteController::importFromClipboard(QGuiApplication::clipboard()->text());
    // On none the controller has already told the user why, so there is nothing to add here.
    if (value) ImprotRuleDialog::open(this, *value);
}

void ManageSite::importFromFile() {
    // A cancelled choice gives an empty path. It is passed on all the same, as
    // importRuleWithLocal() has the toast for it.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("本地导入"));
    launch([](QPointer<ManageSite> page, QString chosen) -> Task<> {
        const std::optional<Json> value = co_await ManageSiteController::importRuleWithLocal(chosen);
        // Reading the file may outlast the page, which the dialog needs as its host.
        if (value && page) ImprotRuleDialog::open(page, *value);
    }(this, path));
}

void ManageSite::deleteEverything() {
    auto* dialog = new Dialog(this, QStringLiteral("删除全部规则"));
    dialog->setMessage(QStringLiteral("此操作将删除所有规则,如果没有备份你将失去这些规则?"));
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Danger, 1, [this, dialog] {
        // The dialog closes once every rule is gone.
        launch([](QPointer<ManageSiteController> controller, QPointer<Dialog> open) -> Task<> {
            if (controller) co_await controller->deleteAll();
            // The dialog is held by QPointer because it may be gone before the deletion ends.
            if (open) open->done(1);
        }(_controller, dialog));
        // Keeps the dialog from closing on the click itself; the coroutine above closes it with
        // done(1).
        return false;
    });
    dialog->open();
}

bool ManageSite::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto rule = ruleAt(_list->currentIndex());
        // In select mode the key is left to the list, so that it cannot remove the current row
        // while other rows are marked.
        if (key->key() == Qt::Key_Delete && rule && !_controller->selectMode()) {
            launch(_controller->deleteRule(*rule));
            return true;
        }
        // The keyboard's counterpart of a click: the same choice between marking and opening.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) && rule) {
            if (_controller->selectMode())
                _controller->toogleSelect(*rule);
            else
                openRule(*rule);
            return true;
        }
    }
    // From here on only the viewport's mouse events matter; other events of the list go on
    // untouched.
    if (watched != _list->viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends the second of two quick presses as a double click instead of a press. Handling
        // both alike makes two fast taps on a switch flip it twice.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = _list->indexAt(at);
            // Clears a flag left by a hold whose release gave no click, for instance outside the
            // row; otherwise the next click would be lost.
            _held = false;
            // The switch of a row flips the rule at once; the press goes no further.
            if (index.isValid() && !_controller->selectMode() &&
                SiteRuleDelegate::switchRect(_list->visualRect(index)).contains(at)) {
                // A rule without the field counts as enabled, so its first flip turns it off.
                if (const auto rule = ruleAt(index)) _controller->setEnabled(*rule, !rule->enable.value_or(true));
                return true;
            }
            // The index is persistent: it follows its row when rows move, and a model reset makes
            // it invalid.
            _heldIndex = index;
            if (index.isValid()) _hold.start();
            break;
        }
        case QEvent::MouseMove:
            // Leaving the pressed row ends the hold, so a drag or scroll does not switch the mode.
            // Movement within the row is allowed.
            if (_hold.isActive() &&
                _list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != _heldIndex)
                _hold.stop();
            break;
        case QEvent::MouseButtonRelease: {
            // Released before the 500 ms are over, the press is an ordinary click.
            _hold.stop();
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = _list->indexAt(at);
            // The press on a switch was withheld from the list, so its release is too. A release
            // here after a press elsewhere in the row is swallowed as well and opens nothing.
            if (index.isValid() && !_controller->selectMode() &&
                SiteRuleDelegate::switchRect(_list->visualRect(index)).contains(at))
                return true;
            break;
        }
        default: break;
    }
    return false;
}
