// The rule editor's pages: the question before leaving, the floating buttons of each tab, the forms' rows, the
// discover tab's moves and page editor, and the rule test panel on its own engine.
#include "page/rule_editor/analyzer_rule_view.h"
#include "page/rule_editor/discover_tab.h"
#include "page/rule_editor/edit_discover_page.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/edit_site_page.h"
#include "page/rule_editor/field_rows.h"
#include "page/rule_editor/quick_generate_controller.h"
#include "page/rule_editor/rule_form_view.h"

#include "api/script/js_engine.h"
#include "companion/companion_support.h"
#include "rules_fixture.h"
#include "support/wait_until.h"
#include "widget/controls.h"
#include "widget/dialog.h"
#include "widget/navigator.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// Text as an input method commits it.
void commit(QWidget* field, const QString& text) {
    // The event is sent, not posted, so the field has handled it when commit() returns. A line
    // edit takes a commit string as the user's typing and emits textEdited, which setText() would
    // not do.
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// Each test drives real pages through its own Navigator, installed as the main one for the length
// of the test. The destructor takes it out again before the member itself goes, so no later code
// finds a dangling main navigator.
class RuleEditorPages : public RulePages {
protected:
    RuleEditorPages() {
        Navigator::setMain(&navigator);
        navigator.setRoot(new Page, QStringLiteral("/"));
        // A missing or empty "siteRule" is an invalid QVariant, which cannot convert, so the page
        // gets nullopt and starts a new rule.
        navigator.addRoute(QStringLiteral("/manageSite/editSite"), [](const QVariantMap& arguments) {
            const QVariant rule = arguments.value(QStringLiteral("siteRule"));
            return new EditSitePage(rule.canConvert<SiteRule>() ? std::optional(rule.value<SiteRule>()) : std::nullopt);
        });
        // Only the position of the page travels in the arguments, the controller comes from
        // current(). A missing index reads as 0, since toInt() of an invalid QVariant is 0.
        navigator.addRoute(QStringLiteral("/manageSite/editSite/editDiscover"), [](const QVariantMap& arguments) {
            return new EditDiscoverPage(EditSiteTabController::current(),
                                        arguments.value(QStringLiteral("index")).toInt());
        });
        // The window has to be shown: isVisible() is false for every child of a hidden window, and
        // both visibleButtons() and openDialog() filter on it.
        navigator.resize(420, 800);
        navigator.show();
    }
    ~RuleEditorPages() override { Navigator::setMain(nullptr); }

    // Returns null when the page on top after the push is no EditSitePage, which is what the
    // callers' ASSERT_TRUE(page) catches.
    EditSitePage* open(std::optional<SiteRule> rule) {
        navigator.push(QStringLiteral("/manageSite/editSite"),
                       {{QStringLiteral("siteRule"), rule ? QVariant::fromValue(*rule) : QVariant()}});
        return qobject_cast<EditSitePage*>(navigator.currentPage());
    }

    QStringList visibleButtons(QWidget* within) const {
        QStringList texts;
        for (QPushButton* button : within->findChildren<QPushButton*>())
            if (button->isVisible()) texts << button->text();
        return texts;
    }

    // Searches from the top-level window and passes over dialogs that are closed but not yet
    // deleted, so a leftover from an earlier question is not taken for the current one.
    Dialog* openDialog() const {
        for (Dialog* dialog : navigator.window()->findChildren<Dialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    // The question may come up only after some turns of the event loop, hence the wait. The label
    // must match in full. A failed ASSERT_TRUE leaves this helper only: the calling test goes on
    // and reports its own expectations too.
    void answer(const QString& button) {
        Dialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog()); }));
        for (QPushButton* found : dialog->findChildren<QPushButton*>())
            if (found->text() == button) QTest::mouseClick(found, Qt::LeftButton);
    }

    Navigator navigator;
};

// Goes through the ways out in turn: nothing changed, keep editing, a refused save, a successful
// save, and discarding. The first three share no stored rule, so the single one counted later
// comes from the successful save.
TEST_F(RuleEditorPages, LeavingWithChangesAsksAndSavingFirstClosesOnlyAfterTheWrite) {
    EditSitePage* page = open(std::nullopt);
    ASSERT_TRUE(page);
    // back() answers true and the depth falls to 1, the root alone, without any dialog in between.
    EXPECT_TRUE(navigator.back()) << "a new rule without changes";
    EXPECT_EQ(navigator.depth(), 1);

    page = open(std::nullopt);
    auto* name = page->form(0)->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    commit(name, QStringLiteral("书站"));
    // The name was typed into the real field, so this also shows that the form reports its edits
    // to the controller.
    EXPECT_FALSE(page->controller()->canPop());
    navigator.back();
    answer(QStringLiteral("继续编辑"));
    // The answer is handled in the event loop. Without this turn the comparison could pass merely
    // because the page had had no time to close.
    settleEvents();
    EXPECT_EQ(navigator.currentPage(), page);

    // "保存" with the host empty: the checks refuse, the page stays with its edits.
    navigator.back();
    answer(QStringLiteral("保存"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(QStringLiteral("host不能为空")); }));
    settleEvents();
    EXPECT_EQ(navigator.currentPage(), page);
    EXPECT_EQ(page->controller()->siteRule().siteName, QStringLiteral("书站"));

    // The host is the one thing the checks asked for. Setting it through the controller changes
    // the working copy without going through the form's field.
    page->controller()->applyTyped(page->controller()->siteRule().host, QStringLiteral("https://book.org"));
    navigator.back();
    answer(QStringLiteral("保存"));
    // Once the depth is 1 the store is read at once, with no further wait. A page that closed
    // before its write was done would show up here as an empty store.
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(toasts.messages.contains(QStringLiteral("保存成功")));

    // The editor gets a copy of the stored rule, and the new name is dropped with it. The stored
    // name must still be the one saved above.
    page = open(stored()[0].copyWith());
    page->controller()->applyTyped(page->controller()->siteRule().siteName, QStringLiteral("不要"));
    navigator.back();
    answer(QStringLiteral("不保存"));
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
    EXPECT_EQ(stored()[0].siteName, QStringLiteral("书站"));
}

TEST_F(RuleEditorPages, EachTabShowsItsFloatingButtonsAndTheFormsFollowTheRule) {
    SiteRule rule = make({.name = "站", .siteType = SiteType::novel});
    EditSitePage* page = open(rule);
    ASSERT_TRUE(page);
    auto* body = page->form(1)->parentWidget();
    // Leaves out the discover tab's own "+ 添加页面", which lies under the same parent but is not a
    // floating button. Without this, tab 2 would not count as empty.
    const auto floating = [&] {
        QStringList texts = visibleButtons(body);
        texts.removeIf([](const QString& text) { return text == u"+ 添加页面"; });
        return texts;
    };
    EXPECT_TRUE(floating().isEmpty()) << "no login address: no login button";
    const QStringList tests{u"测试请求"_qs, u"测试解析"_qs, u"快速分类"_qs};
    // Tab 2 is left out because it shows no floating buttons, and tab 0 because its one button
    // depends on the login address. Both are checked separately.
    for (const int tab : {1, 3, 4, 5, 6}) {
        page->tabs()->setCurrentIndex(tab);
        EXPECT_EQ(floating(), tests) << tab;
    }
    page->tabs()->setCurrentIndex(2);
    EXPECT_TRUE(floating().isEmpty());
    page->controller()->applyEdited(page->controller()->siteRule().loginUrl, QStringLiteral("/login"));
    page->tabs()->setCurrentIndex(0);
    EXPECT_EQ(floating(), QStringList{QStringLiteral("登录站点")});

    // Choosing 视频 shows the preload switch of the content form; a novel rule has none.
    const auto preloadShown = [&] {
        // isVisibleTo() asks whether the switch would show if the form did. The current tab is 0
        // here, so plain isVisible() would be false for a switch in form 6 whatever the site type.
        for (Switch* toggle : page->form(6)->findChildren<Switch*>())
            if (toggle->accessibleName() == u"使用预加载") return toggle->isVisibleTo(page->form(6));
        return false;
    };
    EXPECT_FALSE(preloadShown());
    page->controller()->applyChoice(page->controller()->siteRule().siteType, SiteType::video);
    EXPECT_TRUE(preloadShown());
    EXPECT_FALSE(page->controller()->canPop());

    // The password's preview never shows its text.
    page->controller()->applyEdited(page->controller()->siteRule().passWord, QStringLiteral("secret"));
    for (FieldPreview* preview : page->form(0)->findChildren<FieldPreview*>())
        EXPECT_NE(preview->toolTip(), QStringLiteral("secret"));

    // "测试解析" needs a rule the page was opened with.
    page->tabs()->setCurrentIndex(1);
    page->testParse();
    EXPECT_TRUE(openDialog());
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    settleEvents();
    // The edits above left the page with unsaved changes. Allowing the pop lets back() leave
    // without the question, which nobody would answer here.
    page->controller()->setCanPop(true);
    navigator.back();
    EditSitePage* fresh = open(std::nullopt);
    fresh->tabs()->setCurrentIndex(1);
    // Toasts pile up over the whole test, and the next check compares the entire list.
    toasts.messages.clear();
    fresh->testParse();
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("请先创建站点规则!")});
    EXPECT_FALSE(openDialog());
    // Once the new rule is stored the panel opens without leaving the editor.
    fresh->controller()->applyTyped(fresh->controller()->siteRule().siteName, QStringLiteral("新站"));
    fresh->controller()->applyTyped(fresh->controller()->siteRule().host, QStringLiteral("https://new.org"));
    ASSERT_TRUE(runTask(fresh->save()));
    fresh->testParse();
    EXPECT_TRUE(openDialog());
}

// Moves pages by calling the model's drop directly, as a view would, then opens one by a real
// click and edits it through the form's row description.
TEST_F(RuleEditorPages, ADroppedPageMovesAndThePageEditorEditsTheWorkingCopy) {
    SiteRule rule = make({.name = "站"});
    EditSitePage* page = open(rule);
    EditSiteTabController* editor = page->controller();
    for (const char* name : {"甲", "乙", "丙"}) editor->addDiscoverPage(QString::fromUtf8(name));
    DiscoverPagesModel* model = page->discoverTab()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The third row dropped above the first.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(2)}));
    // Row 0 with an invalid parent means a drop between rows, above the first. The model has moved
    // the row itself by then and answers false: on true, a Qt view would finish the move by
    // removing the source row.
    EXPECT_FALSE(model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("丙"));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("甲"));
    // A page keeps the index it was given when added. 丙 was added third and still carries 2
    // although it now stands at position 0, so index and position must not be mixed up.
    EXPECT_EQ((*editor->siteRule().discoverRules)[0].index, 2);
    // The first dropped on the last takes its place.
    dragged.reset(model->mimeData({model->index(0)}));
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item. From 丙 甲 乙,
    // moving position 0 onto position 2 gives 甲 乙 丙.
    model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(2));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("乙"));
    EXPECT_EQ(model->index(2).data().toString(), QStringLiteral("丙"));

    // The tab must be current first, so that the list is laid out and visualRect() gives a place
    // that can be clicked. The click goes to the viewport, where an item view receives its mouse
    // events.
    page->tabs()->setCurrentIndex(2);
    QListView* list = page->discoverTab()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0)).center());
    auto* discover = qobject_cast<EditDiscoverPage*>(navigator.currentPage());
    ASSERT_TRUE(discover);
    // Adding and moving pages has already changed the rule. Starting again from true ties the
    // false expected below to this one edit.
    editor->setCanPop(true);
    // The 0 is the page's position. text() leads to the field inside the rule it is given, so the
    // edit lands in the editor's working copy. The key is asserted because the row is picked by
    // its place, 2, which a reordered form would shift.
    const RuleForm::Row listRow = RuleForm::discoverRows(0)[2];
    ASSERT_EQ(listRow.key, QStringLiteral("list"));
    editor->applyEdited(*listRow.text(editor->siteRule()), QStringLiteral("div.tab"));
    EXPECT_EQ((*editor->siteRule().discoverRules)[0].searchRule->list, QStringLiteral("div.tab"));
    EXPECT_FALSE(editor->canPop());
    QStringList labels;
    for (const RuleForm::Row& row : RuleForm::discoverRows(0)) labels << row.key;
    EXPECT_FALSE(labels.contains(QStringLiteral("nextUrl")));

    // "测试请求" hands the debugger its page and takes the page away again once it closed.
    launch(discover->testRequest());
    settleEvents();
    EXPECT_FALSE(editor->params()->contains("discoverIndex"));
}

// First tries run() alone on a table of rules, then the panel around it with its fields, toasts
// and stored texts.
TEST_F(RuleEditorPages, TheTestPanelEvaluatesOnItsOwnEngineAndShowsFailures) {
    ensureCompanion();  // CSS selection
    const SiteRule site = make({.name = "站"});
    const QString html = QStringLiteral("<ul><li><a href='/a'>一</a></li><li><a href='/b'>二</a></li></ul>");
    const auto session = std::make_shared<JsSession>(std::make_shared<KorviJsEngine>(site));
    // Lists come out in brackets: the two links give "[一, 二]" for their texts. String mode joins
    // several matches with two spaces. An empty rule is no failure: it gives "[]" in both list
    // modes and empty text in String mode.
    const struct {
        AnalyzerRuleView::Mode mode;
        const char* rule;
        const char* result;
        bool fails;
    } cases[] = {
        {AnalyzerRuleView::Mode::StringList, "li a@text", "[一, 二]", false},
        {AnalyzerRuleView::Mode::String, "li a@href", "/a  /b", false},  // the engine joins several
        {AnalyzerRuleView::Mode::StringList, "", "[]", false},
        {AnalyzerRuleView::Mode::List, "", "[]", false},
        {AnalyzerRuleView::Mode::String, "", "", false},
        {AnalyzerRuleView::Mode::String, "@js:throw new Error('坏了')", "", true},
    };
    for (const auto& row : cases) {
        const AnalyzerRuleView::Outcome outcome =
            runTask(AnalyzerRuleView::run(session, site, row.mode, html, QString::fromUtf8(row.rule)));
        EXPECT_EQ(outcome.result, QString::fromUtf8(row.result)) << row.rule;
        EXPECT_EQ(outcome.error.has_value(), row.fails) << row.rule;
        // A failure names the field it came from, as the debug log does.
        if (row.fails && outcome.error)
            EXPECT_TRUE(outcome.error->startsWith(u"[getString]"_qs) && outcome.error->contains(u"坏了"_qs))
                << outcome.error->toStdString();
    }
    // All rows shared this one session, so the engine is closed only after the last.
    session->engine()->close();

    // The texts live in the editor: the panel shows them again, and a failure becomes a toast.
    AnalyzerData data{.document = html, .rule = QStringLiteral("@js:throw new Error('坏了')")};
    {
        // The view works on data through the pointer, so data has to outlive it. The inner block
        // ends the view before the texts are read back.
        AnalyzerRuleView view(site, &data);
        runTask(view.evaluate(AnalyzerRuleView::Mode::String));
        // value(0) gives an empty string when there was no toast, so the check fails instead of
        // reading past the end.
        EXPECT_TRUE(toasts.messages.value(0).startsWith(QStringLiteral("解析失败:")));
        view.ruleField()->setPlainText(QStringLiteral("@js:return '等一下'"));
        // The task is held back instead of being run at once. evaluate() has already set the
        // placeholder when it returns, and the result replaces it only while runTask() drives the
        // task to its end.
        auto running = view.evaluate(AnalyzerRuleView::Mode::String);
        EXPECT_EQ(view.resultField()->toPlainText(), u"解析中…"_qs) << "the panel shows that it runs";
        runTask(std::move(running));
        EXPECT_EQ(view.resultField()->toPlainText(), u"等一下"_qs);
        view.ruleField()->setPlainText(QStringLiteral("li a@text"));
        runTask(view.evaluate(AnalyzerRuleView::Mode::StringList));
    }
    // Holds the result of the last evaluation only. The failure and the "等一下" before it have been
    // overwritten.
    EXPECT_EQ(data.result, QStringLiteral("[一, 二]"));
    AnalyzerRuleView again(site, &data);
    EXPECT_EQ(again.resultField()->toPlainText(), QStringLiteral("[一, 二]"));
    EXPECT_EQ(again.ruleField()->toPlainText(), QStringLiteral("li a@text"));
}

}  // namespace

namespace {

// Each part destroys the owner of a coroutine that is still under way. Getting to the end without
// a crash is half the check, the other half is what was or was not written.
TEST_F(RuleEditorPages, PagesAndPanelsCloseSafelyInMidOperation) {
    // A save under way when the editor goes.
    EditSitePage* page = open(make({.name = "站"}));
    page->controller()->markChanged();
    // The page is a parameter and not a capture: parameters are copied into the coroutine's frame,
    // while captures live in the lambda object, which is gone once this statement ends.
    launch([](EditSitePage* saving) -> Task<> { co_await saving->save(); }(page));
    navigator.close(page);
    settleEvents();
    // make() only builds the rule, so the one stored entry can come from nothing but the save,
    // which finishes although its page is closed.
    ASSERT_TRUE(waitUntil([] { return SiteRuleManage::collection()->all().size() == 1; }));

    // An evaluation and a replace under way when their panels go.
    ensureCompanion();
    // The script never ends by itself, so the view is certain to be deleted during the evaluation.
    // data is declared outside and stays valid, and the last check shows that no late result
    // reached it.
    AnalyzerData data{.document = QStringLiteral("x"), .rule = QStringLiteral("@js:while(true){}")};
    auto* view = new AnalyzerRuleView(make({.name = "站"}), &data);
    launch(view->evaluate(AnalyzerRuleView::Mode::String));
    settleEvents();
    delete view;
    auto* tool = new QuickGenerateController(nullptr);
    tool->setData(QStringLiteral("aaaa"));
    tool->setRegExp(QStringLiteral("(a+)+$"));
    launch(tool->replace());
    delete tool;
    settleEvents();
    EXPECT_TRUE(data.result.isEmpty());
}

}  // namespace
