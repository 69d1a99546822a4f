// Writing rules as an author does: a new novel rule typed into the editor's forms, each step tried in the
// debugger with what the last one found (the title script's console line read in the log page), saved and found
// in global search; leaving with unsaved changes; a locked rule asking for its password; categories made with the quick
// generator showing as filters on the discover page.
#include "journey.h"

#include "database/site_rule_manage.h"
#include "library.h"
#include "page/debug/debug_log_controller.h"
#include "page/debug/debug_log_page.h"
#include "page/debug/debug_site_rule_page.h"
#include "page/discover/discover_search_page.h"
#include "page/discover/result_view.h"
#include "page/rule_editor/edit_discover_page.h"
#include "page/rule_editor/edit_rule_input.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/edit_site_page.h"
#include "page/rule_editor/field_rows.h"
#include "page/rule_editor/quick_generate_group.h"
#include "page/rules/manage_site.h"
#include "page/rules/manage_site_controller.h"
#include "page/search/global_search_controller.h"
#include "page/search/global_search_page.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "widget/code_editor.h"
#include "widget/controls.h"
#include "widget/dialog.h"
#include "widget/navigator.h"
#include "widget/work_list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabBar>
#include <nlohmann/json.hpp>

namespace {

// Fixture for working the editor by its visible labels. The helpers that open something wait for
// it; those returning a pointer record a failure and give null, so tests assert on the result
// before using it.
class RuleEditorJourney : public Journey {
protected:
    RuleEditorJourney() { site.start(); }

    // Looks only at the top page of the navigator and waits until it is a T, since a push or a
    // click may take some time to show. On a timeout the last cast leaves null.
    template <class T>
    T* current() const {
        T* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<T*>(navigator()->currentPage())); }));
        return page;
    }

    // The sample novel rule, opened in the editor from the rule list, with its name changed and not saved.
    EditSitePage* openSampleRuleAndRenameIt() {
        // The rule is stored before the list is opened, so that the list has a row to click. The
        // new name exists only in the form; the store still says "示例书屋", which is what the tests
        // compare against.
        launch();
        runTask(SiteRuleManage::update(sampleRule("sample-novel")));
        clickRule(QStringLiteral("示例书屋"));
        EditSitePage* page = current<EditSitePage>();
        if (page) type(textRow(QStringLiteral("站点名字(siteName)")), QStringLiteral("改过的名字"));
        return page;
    }

    // Text as an input method commits it, in place of what the field holds.
    static void type(QWidget* field, const QString& text) {
        field->setFocus();
        // QWidget has no selectAll(), so each kind of field is tried in turn. The committed text
        // then replaces the selection; in a widget of neither kind nothing is selected first.
        if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) edit->selectAll();
        QInputMethodEvent event;
        event.setCommitString(text);
        // sendEvent delivers at once, so the event may live on the stack and the field holds the
        // text when this returns.
        QCoreApplication::sendEvent(field, &event);
    }

    // The text field under a row's label on the visible form.
    QLineEdit* textRow(const QString& label) const {
        // Rows are told apart by their accessible name, which has to equal the whole label. Hidden
        // fields are passed over, and null means that no visible form has such a row.
        for (auto* field : _shell->findChildren<QLineEdit*>())
            if (field->isVisible() && field->accessibleName() == label) return field;
        return nullptr;
    }

    // A field row opened in the field editor, typed into and finished with "完成", or with Esc, which keeps
    // the text as "完成" does.
    void editField(const QString& label, const QString& text, bool escape = false) {
        // The ASSERTs in here end only this helper and not the calling test, which goes on with a
        // recorded failure. The row stays valid throughout, because the editor page opens on top
        // of the form and leaves it standing.
        auto* row = find<FieldPreview>(label);
        ASSERT_TRUE(row) << label.toStdString();
        click(row);
        auto* editor = current<EditRuleInput>();
        ASSERT_TRUE(editor);
        type(editor->findChild<QPlainTextEdit*>(), text);
        if (escape) {
            editor->findChild<QPlainTextEdit*>()->setFocus();
            QTest::keyClick(editor->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
        } else {
            clickText(QStringLiteral("完成"));
        }
        // The row shows the text once the editor's result came back.
        ASSERT_TRUE(waitUntil([&] { return row->text() == text; }));
    }

    // A label that matches no tab clicks nothing and reports nothing; the failure then shows up in
    // the step that needed the tab.
    void openTabOf(EditSitePage* page, const QString& label) {
        for (int i = 0; i < page->tabs()->count(); ++i)
            if (page->tabs()->tabText(i) == label) click(page->tabs(), page->tabs()->tabRect(i).center());
    }

    // The rule list with a row clicked: the editor opens, after the password of a locked rule.
    void clickRule(const QString& name) {
        // Pushes a new list each time, even when one is already on top, so the rows are read again
        // from the store after an earlier change.
        navigator()->push(QStringLiteral("/manageSite"));
        auto* list = current<ManageSite>()->list();
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() > 0; }));
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // Stops at the first row with this title, so FAIL is reached only when no row matched.
            // Both need a function that returns void.
            if (index.data(SiteRuleListModel::TitleRole).toString() == name)
                return click(list->viewport(), list->visualRect(index).center());
        }
        FAIL() << "no rule " << name.toStdString();
    }

    // The visible button of the open dialog.
    QAbstractButton* answer(const QString& text) const {
        // Waits for a dialog first and then compares the whole button text. Null means that the
        // dialog has no such button.
        if (Dialog* open = dialog())
            for (QAbstractButton* button : open->findChildren<QAbstractButton*>())
                if (button->text() == text) return button;
        return nullptr;
    }

    // The loop does not stop at the first match, so with several dialogs visible the last one
    // found is returned.
    Dialog* dialog() const {
        Dialog* open = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (Dialog* each : _shell->findChildren<Dialog*>())
                if (each->isVisible()) open = each;
            return open != nullptr;
        }));
        return open;
    }

    SiteRule sampleRule(const char* id) const {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QString::fromLatin1(id)))));
    }

    SampleSite site;
    // Lives as long as the test, so a message can still be found in it after the toast itself has
    // gone.
    ToastSpy toasts;
};

}  // namespace

// The rule is built up in the order in which its steps depend on each other: search, detail,
// chapters, content. Only then is it saved and used by the real search, which reads it from the
// store.
TEST_F(RuleEditorJourney, ANewNovelRuleWrittenInTheFormsFindsABookInGlobalSearch) {
    launch();
    navigator()->push(QStringLiteral("/manageSite"));
    clickText(QStringLiteral("更多"));
    chooseFromMenu(QStringLiteral("新建规则"));
    EditSitePage* page = current<EditSitePage>();
    ASSERT_TRUE(page);

    type(textRow(QStringLiteral("站点名字(siteName)")), QStringLiteral("我写的书站"));
    // The site's bare address, on which the relative request addresses typed in below are built.
    type(textRow(QStringLiteral("域名(host)")), site.url(QString()));
    // The box is found by the type it shows at the moment, so this line depends on a new rule
    // starting as "图片".
    click(find<QWidget>(QStringLiteral("图片")));  // the site type's box
    chooseFromMenu(QStringLiteral("文字"));
    EXPECT_EQ(page->controller()->siteRule().siteType, SiteType::novel);

    openTabOf(page, QStringLiteral("搜索页"));
    // The names after $ are filled from the debugger's parameters: with the pageIndex 1 given
    // below, the address ends in page=1.
    editField(QStringLiteral("请求信息"), QStringLiteral("/novel/search?q=$keyWord&page=$pageIndex"));
    // Picks one element for each book; the title, author and address selectors that follow are
    // applied inside it. What stands after @ says what to take, the text or an attribute such as
    // href.
    editField(QStringLiteral("列表(list)"), QStringLiteral("div.book-list div.book"));
    editField(QStringLiteral("标题(title)"),
              QStringLiteral("a.title@text@js:console.log('书名:' + result); return result"));
    editField(QStringLiteral("作者(author)"), QStringLiteral("p.author@text"), true);
    editField(QStringLiteral("详情地址(detailUrl)"), QStringLiteral("a.title@href"));
    // Three other fields were edited after this one, and its row must still show its own text.
    EXPECT_EQ(find<FieldPreview>(QStringLiteral("列表(list)"))->text(), QStringLiteral("div.book-list div.book"));

    // Each step tried in the debugger from its tab, on the rule as edited; what one step found is there for
    // the next, through the editor's parameters.
    const auto tryStep = [&](const QString& tab, const QString& parameters = {}) -> DebugSiteRulePage* {
        // Leaves the debugger open on return, so the caller has to go back before it can edit the
        // next tab. Without parameters the text already in the debugger's field is used as it
        // stands.
        openTabOf(page, tab);
        clickText(QStringLiteral("测试请求"));
        DebugSiteRulePage* debugger = current<DebugSiteRulePage>();
        if (!debugger) return nullptr;
        if (!parameters.isEmpty()) type(debugger->paramEditor(), parameters);
        clickText(QStringLiteral("请求"));
        EXPECT_TRUE(waitUntil([&] { return !debugger->resultEditor()->text().isEmpty(); }, 15000)) << tab.toStdString();
        return debugger;
    };
    // A full title from the sample library, so that the same book can be looked for again in the
    // global search at the end.
    const QString wanted = Sample::library().books.at(2).title;
    DebugSiteRulePage* debugger =
        tryStep(QStringLiteral("搜索页"), QStringLiteral("{\"keyWord\": \"%1\", \"pageIndex\": 1}").arg(wanted));
    ASSERT_TRUE(debugger);
    // One object shared by the editor and each debugger it opens, so this single pointer also
    // shows what the later steps add.
    const DebugParams params = page->controller()->params();
    ASSERT_TRUE(params->contains("queryInfo"));
    // Title of the search hit that the next steps carry on with; both the log line and the detail
    // page have to agree with it.
    const QString first = QString::fromStdString((*params)["queryInfo"]["title"].get<std::string>());
    // The title script's console line, in the log page.
    clickText(QStringLiteral("log"));
    auto* log = current<DebugLogPage>();
    ASSERT_TRUE(log);
    // The rows are read again at each poll, since the log may fill after its page has opened. The
    // whole line has to match.
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < log->list()->model()->rowCount(); ++row)
            if (log->list()->model()->index(row, 0).data(DebugLogModel::TextRole).toString() ==
                QStringLiteral("书名:") + first)
                return true;
        return false;
    })) << "no console line for "
        << first.toStdString();
    // Two pages lie on top of the editor, the log and under it the debugger, so it takes two steps
    // back.
    navigator()->back();
    navigator()->back();
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == page; }));

    // Labels such as "标题(title)" occur on several tabs, so the right tab has to be open before its
    // fields are edited.
    openTabOf(page, QStringLiteral("详情页"));
    editField(QStringLiteral("标题(title)"), QStringLiteral("div.detail h1@text"));
    editField(QStringLiteral("作者(author)"), QStringLiteral("div.detail p.author@text"));
    ASSERT_TRUE(tryStep(QStringLiteral("详情页")));
    EXPECT_EQ(QString::fromStdString((*params)["detail"]["title"].get<std::string>()), first);
    navigator()->back();

    openTabOf(page, QStringLiteral("列表页"));
    // This address builds on an earlier result, so the step cannot be tried before the search and
    // the detail page have been.
    editField(QStringLiteral("请求信息"), QStringLiteral("$result/chapters"));
    editField(QStringLiteral("列表(list)"), QStringLiteral("ul.chapters li"));
    editField(QStringLiteral("标题(title)"), QStringLiteral("a@text"));
    editField(QStringLiteral("结果Url(url)"), QStringLiteral("a@href"));
    ASSERT_TRUE(tryStep(QStringLiteral("列表页")));
    ASSERT_TRUE(params->contains("chapter"));
    navigator()->back();

    openTabOf(page, QStringLiteral("浏览页"));
    editField(QStringLiteral("正文(content)"), QStringLiteral("#content p@text"));
    debugger = tryStep(QStringLiteral("浏览页"));
    ASSERT_TRUE(debugger);
    // Text in the result alone proves little, as a failed parse may leave a message there; hence
    // the length and the check for that message.
    EXPECT_GT(debugger->resultEditor()->text().size(), 20);
    EXPECT_FALSE(debugger->resultEditor()->text().contains(QStringLiteral("解析为空")));
    navigator()->back();
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() == page; }));

    clickText(QStringLiteral("保存"));
    // Saving finishes later than the click, so the toast is awaited before asking whether the page
    // may close. A true canPop() means that no change is left unsaved.
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(QStringLiteral("保存成功")); }));
    EXPECT_TRUE(page->controller()->canPop());
    navigator()->back();  // saved: no question
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ManageSite*>(navigator()->currentPage()); }));

    navigator()->push(QStringLiteral("/globalSearch"));
    auto* search = current<GlobalSearchPage>();
    const QString title = wanted;
    search->searchBox()->setFocus();
    type(search->searchBox(), title);
    QTest::keyClick(search->searchBox(), Qt::Key_Return);
    // Reaches exactly 1.0 once the search has finished; before that the hits may be incomplete.
    ASSERT_TRUE(waitUntil([&] { return search->controller()->progress() == 1.0; }, 20000));
    bool found = false;
    // The title alone would not do, because another rule could find the same book; the hit also
    // has to carry the name typed in above.
    for (const SearchResultItem& hit : search->controller()->filteredResults())
        found = found || (hit.searchItem->name == title && hit.siteRule->siteName == QStringLiteral("我写的书站"));
    EXPECT_TRUE(found);
    EXPECT_TRUE(waitUntil([&] { return search->resultList()->model()->rowCount() > 0; }));
}

// Goes through all three answers in turn: staying, leaving without saving and saving. After each
// of the last two the store is read to see which name it holds.
TEST_F(RuleEditorJourney, LeavingWithUnsavedChangesAsksFirst) {
    EditSitePage* page = openSampleRuleAndRenameIt();
    ASSERT_TRUE(page);

    QTest::keyClick(textRow(QStringLiteral("站点名字(siteName)")), Qt::Key_Escape);
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("已修改,是否保存")));
    click(answer(QStringLiteral("继续编辑")));
    // Lets pending events run, so that a page wrongly on its way out would be gone before the next
    // line looks.
    settleEvents();
    EXPECT_EQ(navigator()->currentPage(), page);

    navigator()->back();
    click(answer(QStringLiteral("不保存")));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ManageSite*>(navigator()->currentPage()); }));
    EXPECT_EQ(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")))->siteName,
              QStringLiteral("示例书屋"));

    // Saved from the question, the page goes once the rule is stored.
    clickRule(QStringLiteral("示例书屋"));
    // The earlier editor was left for good, so its pointer must not be used any more and the new
    // page is fetched.
    page = current<EditSitePage>();
    type(textRow(QStringLiteral("站点名字(siteName)")), QStringLiteral("改过的名字"));
    navigator()->back();
    click(answer(QStringLiteral("保存")));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ManageSite*>(navigator()->currentPage()); }));
    EXPECT_EQ(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")))->siteName,
              QStringLiteral("改过的名字"));
}

// The window's close, the usual way to leave a desktop program, asks as back does.
TEST_F(RuleEditorJourney, ClosingTheWindowWithUnsavedChangesAsksFirst) {
    EditSitePage* page = openSampleRuleAndRenameIt();
    ASSERT_TRUE(page);

    // The window has to refuse this first close and ask instead; the test goes on working with it
    // after "继续编辑".
    _shell->close();
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("已修改,是否保存")));
    click(answer(QStringLiteral("继续编辑")));
    settleEvents();
    ASSERT_TRUE(_shell && _shell->isVisible());
    EXPECT_EQ(navigator()->currentPage(), page);

    _shell->close();
    click(answer(QStringLiteral("保存")));
    // The window may be deleted or only hidden by then, and both count as closed. The store is
    // read afterwards, so the save must not be lost with the window.
    ASSERT_TRUE(waitUntil([&] { return !_shell || !_shell->isVisible(); }));
    EXPECT_EQ(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")))->siteName,
              QStringLiteral("改过的名字"));
}

// A wrong password has to leave the user on the rule list, and a second click has to ask again;
// only the right one opens the editor.
TEST_F(RuleEditorJourney, ALockedRuleAsksForItsPasswordBeforeItOpens) {
    launch();
    SiteRule locked = sampleRule("sample-novel");
    locked.passWord = QStringLiteral("作者的密码");
    runTask(SiteRuleManage::update(locked));
    clickRule(QStringLiteral("示例书屋"));
    Dialog* ask = dialog();
    ASSERT_TRUE(ask);
    type(ask->findChild<QLineEdit*>(), QStringLiteral("猜一个"));
    QTest::keyClick(ask->findChild<QLineEdit*>(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(QStringLiteral("密码错误!")); }));
    // The toast alone does not show that the rule stayed shut, so the current page is checked as
    // well.
    EXPECT_TRUE(qobject_cast<ManageSite*>(navigator()->currentPage()));

    clickRule(QStringLiteral("示例书屋"));
    ask = dialog();
    ASSERT_TRUE(ask);
    type(ask->findChild<QLineEdit*>(), QStringLiteral("作者的密码"));
    QTest::keyClick(ask->findChild<QLineEdit*>(), Qt::Key_Return);
    EditSitePage* page = current<EditSitePage>();
    ASSERT_TRUE(page);
    // The password has to come through opening intact, or a later save would change or drop the
    // lock.
    EXPECT_EQ(page->controller()->siteRule().passWord, QStringLiteral("作者的密码"));
    auto* password = find<FieldPreview>(QStringLiteral("密码(passWord)"));
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->toolTip().isEmpty()) << "the preview never shows the password";
}

TEST_F(RuleEditorJourney, GeneratedCategoriesAppearAsFiltersOnTheDiscoverPage) {
    launch();
    SiteRule rule = sampleRule("sample-novel");
    (*rule.discoverRules)[0].searchRule->moreKeys.reset();  // the category page without its filters
    runTask(SiteRuleManage::update(rule));
    clickRule(QStringLiteral("示例书屋"));
    EditSitePage* page = current<EditSitePage>();
    ASSERT_TRUE(page);
    openTabOf(page, QStringLiteral("发现页"));
    // Picked by accessible name, since the page may hold other list views. The ASSERT tests for
    // null before the wait uses the pointer.
    QListView* pages = nullptr;
    for (QListView* list : page->findChildren<QListView*>())
        if (list->accessibleName() == QStringLiteral("发现页列表")) pages = list;
    ASSERT_TRUE(pages && waitUntil([&] { return pages->isVisible(); }));
    // Row 0 stands for the same discover rule whose moreKeys were removed above.
    click(pages->viewport(), pages->visualRect(pages->model()->index(0, 0)).center());
    auto* discover = current<EditDiscoverPage>();
    ASSERT_TRUE(discover);

    clickText(QStringLiteral("快速分类"));
    QuickGenerateView* tool = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tool = _shell->findChild<QuickGenerateView*>()) && tool->isVisible(); }));
    // The second name sits in a nested span, so the conversion has to take the link's whole text.
    // Each link becomes one line of name::href, for example 玄幻::xuanhuan.
    type(tool->dataField(), QStringLiteral("<ul class=\"genres\"><li><a href=\"all\">全部</a></li>"
                                           "<li><a href=\"xuanhuan\"><span>玄幻</span></a></li>"
                                           "<li><a href=\"wuxia\">武侠</a></li></ul>"));
    clickText(QStringLiteral("转换"));
    EXPECT_EQ(tool->dataField()->toPlainText(), QStringLiteral("全部::all\n玄幻::xuanhuan\n武侠::wuxia"));
    // The filter's key heads its lines.
    QTextCursor start = tool->dataField()->textCursor();
    // type() would replace the converted lines, so the cursor is moved to the start and the key is
    // committed there, with a line break that gives it a line of its own.
    start.movePosition(QTextCursor::Start);
    tool->dataField()->setTextCursor(start);
    QInputMethodEvent key;
    key.setCommitString(QStringLiteral("genre\n"));
    QCoreApplication::sendEvent(tool->dataField(), &key);
    clickText(QStringLiteral("生成MoreKeys"));
    const QString moreKeys = tool->moreKeysField()->toPlainText();
    // In a raw string \n stays a backslash and an n, which is how JSON writes the line breaks of
    // the field.
    EXPECT_EQ(moreKeys, QStringLiteral(R"({"requestFilters":"genre\n全部::all\n玄幻::xuanhuan\n武侠::wuxia"})"));
    QTest::keyClick(tool->moreKeysField(), Qt::Key_Escape);
    // Waits until the tool is deleted and not just hidden; its text was copied out before, as its
    // fields go with it.
    ASSERT_TRUE(waitUntil([&] { return !_shell->findChild<QuickGenerateView*>(); }));

    editField(QStringLiteral("更多键(moreKeys)"), moreKeys);
    // The change was made on the discover page, yet the site editor below it must already count as
    // unsaved.
    EXPECT_FALSE(page->controller()->canPop());
    clickText(QStringLiteral("保存"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(QStringLiteral("保存成功")); }));
    while (navigator()->depth() > 1) navigator()->pop();

    // Read back from the store instead of taken from the editor, so the filters seen below come
    // from what was really saved.
    const auto stored = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")));
    ASSERT_TRUE(stored);
    navigator()->push(QStringLiteral("/discover"), {{QStringLiteral("siteRule"), QVariant::fromValue(*stored)}});
    auto* browse = current<DiscoverSearchPage>();
    ASSERT_TRUE(browse);
    WorkListView* works = browse->resultView(0)->works();
    ASSERT_TRUE(waitUntil([&] { return works->model()->rowCount() > 0; }));
    ASSERT_TRUE(find<QAbstractButton>(QStringLiteral("玄幻")));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("武侠")));
    clickText(QStringLiteral("玄幻"));
    // The list may be empty or still hold the unfiltered works while it reloads, so both cases
    // keep waiting. Done once the first work carries the chosen tag.
    ASSERT_TRUE(waitUntil([&] {
        if (works->model()->rowCount() == 0) return false;
        const auto work = works->workAt(works->model()->index(0, 0));
        return work && work->tags && work->tags->contains(QStringLiteral("玄幻"));
    }));
}
