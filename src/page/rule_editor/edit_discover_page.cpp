/*
 * Shows the rule form of one discover page, found by its position, with buttons to test the
 * request, test the parsing and generate categories. The controller is held weakly and checked
 * again at each use that follows construction.
 */
#include "page/rule_editor/edit_discover_page.h"

#include "page/rule_editor/analyzer_rule_view.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/edit_site_page.h"
#include "page/rule_editor/floating_buttons.h"
#include "page/rule_editor/quick_generate_group.h"
#include "page/rule_editor/rule_form_view.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"

#include <QVBoxLayout>
#include <nlohmann/json.hpp>

EditDiscoverPage::EditDiscoverPage(EditSiteTabController* controller, int position, QWidget* parent)
    : Page(parent), _controller(controller), _position(position) {
    // A null controller ends the test before its count is asked, and only a known position may
    // index `discoverRules` below.
    const bool known = controller && position >= 0 && position < controller->discoverCount();
    const QString name =
        known ? (*controller->siteRule().discoverRules)[size_t(position)].name.value_or(QString()) : QString();
    const PageFrame frame = makePageFrame(this, name);
    if (!known) {
        auto* status = new StatusView(this);
        status->showError(QStringLiteral("发现页不存在"));
        frame.content->addWidget(status, 1);
        // Leaves `_form` null, so form() gives null on such a page, and adds neither the save
        // button nor the floating ones.
        return;
    }
    addSaveButton(frame.bar, controller);
    _form = new RuleFormView(controller, RuleForm::discoverRows(position), this);
    frame.content->addWidget(_form, 1);
    auto* floating = new FloatingButtons(_form);
    floating->addButton(QStringLiteral("测试请求"), [this] { launch(testRequest()); });
    floating->addButton(QStringLiteral("测试解析"), [this] {
        if (_controller) AnalyzerRuleView::openDialog(this, _controller->siteRule(), &_controller->analyzerData());
    });
    floating->addButton(QStringLiteral("快速分类"), [this] { QuickGenerateGroup::openDialog(this); });
}

Task<> EditDiscoverPage::testRequest() {
    Navigator* navigator = Navigator::main();
    if (!_controller || !navigator) co_return;
    // The local handle keeps the parameters reachable for the cleanup after the await, without
    // going through `_controller`, which may be null by then.
    const DebugParams params = _controller->params();
    (*params)["discoverIndex"] = _position;
    co_await navigator->pushForResult(QStringLiteral("/manageSite/editSite/debug"),
                                      {{QStringLiteral("siteRule"), QVariant::fromValue(_controller->siteRule())},
                                       {QStringLiteral("type"), 1},
                                       {QStringLiteral("params"), QVariant::fromValue(params)}});
    // Takes the entry out again, so that a later use of these parameters does not still name this
    // page.
    params->erase("discoverIndex");
}
