/*
 * Builds the editor page around one controller: a tab bar, a stack with one body per tab, and
 * floating buttons that change with the tab. A tab click goes to the controller, whose signal then
 * switches the stack and the buttons, so a change of index made in code takes the same path.
 * Leaving is asynchronous: canGoBack() refuses at once and starts the question, and askToLeave()
 * closes the page later if the answer and the save allow it. `_asking` keeps back and window
 * closing from opening two questions.
 */
#include "page/rule_editor/edit_site_page.h"

#include "page/rule_editor/analyzer_rule_view.h"
#include "page/rule_editor/discover_tab.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/floating_buttons.h"
#include "page/rule_editor/quick_generate_group.h"
#include "page/rule_editor/rule_form_view.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/page_frame.h"
#include "widget/tab_indicator.h"
#include "widget/theme.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

// The rule goes along by value, so edits made after the push do not reach the debugger. Without a
// main navigator nothing happens.
void openRuleDebugger(EditSiteTabController* controller, int type) {
    if (Navigator* navigator = Navigator::main())
        navigator->push(QStringLiteral("/manageSite/editSite/debug"),
                        {{QStringLiteral("siteRule"), QVariant::fromValue(controller->siteRule())},
                         {QStringLiteral("type"), type},
                         {QStringLiteral("params"), QVariant::fromValue(controller->params())}});
}

void addSaveButton(AppBar* bar, EditSiteTabController* controller) {
    QPushButton* save = makeButton(QStringLiteral("保存"), ButtonVariant::OnAppBar, bar);
    bar->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, controller, [controller] {
        // The pointer is a parameter, not a capture: parameters are copied into the coroutine's
        // frame, whereas captures would die with this temporary lambda while save() is suspended.
        launch([](QPointer<EditSiteTabController> editor) -> Task<> {
            if (editor) co_await editor->save();
        }(controller));
    });
}

EditSitePage::EditSitePage(std::optional<SiteRule> rule, QWidget* parent)
    : Page(parent),
      _controller(new EditSiteTabController(std::move(rule), this)),
      _tabs(new QTabBar(this)),
      _bodies(new QStackedWidget(this)),
      _discover(new DiscoverTab(_controller, this)) {
    new AudioViewPage(this, Qt::AlignLeft);  // over the page, clear of the floating buttons
    const PageFrame frame = makePageFrame(this, QStringLiteral("编辑站点"));
    addSaveButton(frame.bar, _controller);

    QFont bold = _tabs->font();
    bold.setBold(true);
    _tabs->setFont(bold);
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setDrawBase(false);
    RoundTabIndicator::set(_tabs, {});
    for (const QString& label : RuleForm::tabLabels()) _tabs->addTab(label);
    frame.content->addWidget(_tabs);

    // Bodies are added in tab order, so a tab's index is also its index in the stack; form() and
    // the signal handler below rely on that.
    for (int tab = 0; tab < EditSiteTabController::tabCount; ++tab) {
        if (tab == EditSiteTabController::discoverTab)
            _bodies->addWidget(_discover);
        else
            _bodies->addWidget(new RuleFormView(_controller, RuleForm::rows(tab), _bodies));
    }
    frame.content->addWidget(_bodies, 1);
    _floating = new FloatingButtons(_bodies);

    connect(_tabs, &QTabBar::currentChanged, _controller, &EditSiteTabController::setCurrentIndex);
    // After a click the bar already has this index, so setting it again has no effect; the call
    // matters when the controller's index is set from elsewhere.
    connect(_controller, &EditSiteTabController::currentIndexChanged, this, [this](int tab) {
        _tabs->setCurrentIndex(tab);
        _bodies->setCurrentIndex(tab);
        showFloating(tab);
    });
    // The login button follows the rule's login address.
    connect(_controller, &EditSiteTabController::ruleChanged, this, [this] {
        // The buttons of the other tabs do not depend on the rule's contents, so they are not
        // rebuilt.
        if (_controller->currentIndex() == 0) showFloating(0);
    });
    // The controller starts at index 0 and emits nothing for it, so the first set of buttons is
    // built by hand.
    showFloating(0);
}

// Null for an index outside the stack, and for a body that is no RuleFormView.
RuleFormView* EditSitePage::form(int tab) const { return qobject_cast<RuleFormView*>(_bodies->widget(tab)); }

void EditSitePage::showFloating(int tab) {
    _floating->clear();
    if (tab == 0) {
        if (!_controller->siteRule().loginUrl.value_or(QString()).isEmpty())
            _floating->addButton(QStringLiteral("登录站点"), [this] { launch(login()); });
    } else if (tab != EditSiteTabController::discoverTab) {
        _floating->addButton(QStringLiteral("测试请求"), [this] { testRequest(); });
        _floating->addButton(QStringLiteral("测试解析"), [this] { testParse(); });
        _floating->addButton(QStringLiteral("快速分类"), [this] { quickCategories(); });
    }
    // Hidden when there is nothing to offer: on the discover tab, and on the first tab while the
    // rule has no login address.
    _floating->setVisible(_floating->layout()->count() > 0);
}

Task<bool> EditSitePage::save() { co_return co_await whileAlive(this, _controller->save()); }

// The caller needs an answer now, but the dialog gives its own later; hence false here, with
// askToLeave() closing the page itself. A second back while the question stands opens no further
// dialog.
bool EditSitePage::canGoBack() {
    if (_controller->canPop()) return true;
    if (!_asking) launch(askToLeave());
    return false;
}

Task<bool> EditSitePage::askToSave() {
    _asking = true;
    const QPointer<EditSitePage> self(this);
    auto* dialog = new Dialog(this, QStringLiteral("提示"));
    dialog->setMessage(QStringLiteral("已修改,是否保存"));
    dialog->addButton(QStringLiteral("保存"), ButtonVariant::Filled, 1);
    dialog->addButton(QStringLiteral("继续编辑"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("不保存"), ButtonVariant::Danger, 2);
    const int answer = co_await dialog->exec();
    // The page can be destroyed while the dialog is open; `_asking` must not be touched then.
    if (!self) co_return false;
    _asking = false;
    // The page goes after the write committed; a failed save keeps it open with its edits.
    if (answer == 1) co_return co_await save();
    // Answer 2 lets the page go with its edits dropped; 0 keeps it open.
    co_return answer == 2;
}

Task<> EditSitePage::askToLeave() {
    const QPointer<EditSitePage> self(this);
    // `self` is tested after the await, since the page may have gone during the question or the
    // save.
    if (!co_await askToSave() || !self) co_return;
    // After "不保存" canPop() is still false, so going through canGoBack() again would repeat the
    // question.
    if (Navigator* navigator = Navigator::main()) navigator->close(this);
}

bool EditSitePage::asksBeforeClosing() const { return !_controller->canPop(); }

// Reports the decision and leaves the closing to its caller.
Task<bool> EditSitePage::confirmClose() {
    if (_asking) co_return false;  // the question of a back already stands
    co_return co_await askToSave();
}

void EditSitePage::testRequest() {
    // The first tab and the discover tab have no step, so nothing opens there.
    if (const std::optional<int> type = _controller->debugType()) openRuleDebugger(_controller, *type);
}

void EditSitePage::testParse() {
    if (!_controller->isStored()) {
        Utils::toast(QStringLiteral("请先创建站点规则!"));
        return;
    }
    // The dialog gets a pointer to the controller's texts, so they are still there when it is
    // opened again; it must not use them after the controller is gone.
    AnalyzerRuleView::openDialog(this, _controller->siteRule(), &_controller->analyzerData());
}

void EditSitePage::quickCategories() { QuickGenerateGroup::openDialog(this); }

Task<> EditSitePage::login() {
    Navigator* navigator = Navigator::main();
    if (!navigator) co_return;
    const QVariant cookie = co_await whileAlive(
        this, navigator->pushForResult(QStringLiteral("/login"),
                                       {{QStringLiteral("siteRule"), QVariant::fromValue(_controller->siteRule())}}));
    // An invalid result also converts to an empty string, so returning without a cookie changes
    // nothing. A merged cookie is an unsaved edit until the rule is saved.
    if (cookie.toString().isEmpty()) co_return;
    _controller->mergeLoginCookie(cookie.toString());
}
