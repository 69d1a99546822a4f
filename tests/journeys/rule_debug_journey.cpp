// Writing and checking rules as a person does it: a sample-site rule walked through the debugger from search to
// content, its script's console line read in the log page; and a check of the rule list over working, dead,
// slow and looping rules that disables exactly the broken ones, and a second run cancelled.
#include "journey.h"

#include "database/site_rule_manage.h"
#include "model/debug_params.h"
#include "page/debug/debug_log_controller.h"
#include "page/debug/debug_log_page.h"
#include "page/debug/debug_site_rule_model.h"
#include "page/debug/debug_site_rule_page.h"
#include "page/debug/segment_bar.h"
#include "page/rules/check_rule_view.h"
#include "page/rules/manage_site.h"
#include "page/rules/manage_site_controller.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "utils/debug_log.h"
#include "widget/code_editor.h"
#include "widget/navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace {

// Fixture that keeps one running sample site for the whole test. Each debugger step goes through
// debug(), which pushes a page, presses the button and waits, while shown() finds whichever page
// is visible at that moment.
class RuleDebugJourney : public Journey {
protected:
    RuleDebugJourney() { site.start(); }

    // The site is a parameter because a rule points at the site it was read from, and the check
    // below needs rules of three sites. Each call parses anew, so a caller may change its rule
    // without touching another's.
    SiteRule novel(const SampleSite& from) const {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(from.rule(QStringLiteral("sample-novel")))));
    }

    // Searches the whole tree under the window and skips hidden pages, such as a debugger lying
    // under the log page. Gives null when none is visible, so it can be polled.
    template <class P>
    P* shown() const {
        for (P* page : _shell->findChildren<P*>())
            if (page->isVisible()) return page;
        return nullptr;
    }

    // Opens the debugger as the rule editor does and presses "请求" once the page stands.
    DebugSiteRulePage* debug(const SiteRule& rule, DebugStep step, const DebugParams& params,
                             const QString& typed = {}) {
        // The parameters travel as a shared pointer, so whatever the page writes into them can be
        // read by the test through its own copy of the pointer.
        navigator()->push(QStringLiteral("/manageSite/editSite/debug"),
                          {{QStringLiteral("siteRule"), QVariant::fromValue(rule)},
                           {QStringLiteral("type"), int(step)},
                           {QStringLiteral("params"), QVariant::fromValue(params)}});
        DebugSiteRulePage* page = nullptr;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. Callers get null and must assert on it.
        EXPECT_TRUE(waitUntil([&] { return (page = shown<DebugSiteRulePage>()) != nullptr; }));
        if (!page) return nullptr;
        if (!typed.isEmpty()) {
            page->paramEditor()->setFocus();
            page->paramEditor()->selectAll();
            // As an input method commits the text: Chinese cannot be typed key by key.
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(page->paramEditor(), &commit);
        }
        clickText(QStringLiteral("请求"));
        // A text left from an earlier request would end this wait at once, so it only means
        // something on a newly pushed page. After a timeout the failure is recorded, but the page
        // is still returned.
        EXPECT_TRUE(waitUntil([&] { return !page->resultEditor()->text().isEmpty(); }, 15000));
        return page;
    }

    SampleSite site;
};

}  // namespace

// The search has to come first: it fills the empty parameters with queryInfo, and the later steps
// start from what is already there.
TEST_F(RuleDebugJourney, ARuleIsWalkedFromSearchToContentAndItsConsoleLineRead) {
    launch();
    SiteRule rule = novel(site);
    // The script logs the title and hands it back unchanged, so the title in queryInfo and the
    // text after "书名:" in the log must be the same.
    rule.searchRule->title = QStringLiteral("a.title@text@js:console.log('书名:' + result); return result");
    const auto params = std::make_shared<Json>(Json::object());

    DebugSiteRulePage* page = debug(rule, DebugStep::Search, params, QStringLiteral("{\"keyWord\": \"剑\"}"));
    ASSERT_TRUE(page);
    // No segment has been clicked yet, so this pane was chosen by the page itself.
    EXPECT_EQ(page->panes()->currentIndex(), 2);
    EXPECT_TRUE(page->resultEditor()->text().contains(QStringLiteral("itemLength")));
    ASSERT_TRUE(params->contains("queryInfo"));
    // Reading a missing key through operator[] would insert null and get() would then throw, hence
    // the ASSERT before it.
    const std::string title = (*params)["queryInfo"]["title"].get<std::string>();
    click(page->segments(), page->segments()->segmentRect(3).center());  // "协议"
    EXPECT_TRUE(page->protocolView()->isVisible());
    EXPECT_TRUE(page->protocolView()->toPlainText().contains(site.url(QStringLiteral("/novel/search"))));

    // The script's console line, in the log page.
    clickText(QStringLiteral("log"));
    DebugLogPage* log = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (log = shown<DebugLogPage>()) != nullptr; }));
    QListView* list = log->list();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    QStringList lines;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        lines << list->model()->index(row, 0).data(DebugLogModel::TextRole).toString();
    EXPECT_TRUE(lines.contains(QStringLiteral("书名:") + QString::fromStdString(title)))
        << lines.join(u'|').toStdString();
    // The lines were gathered from row 0 upwards without gaps, so a position in the list is also
    // the model's row.
    const int row = int(lines.indexOf(QStringLiteral("书名:") + QString::fromStdString(title)));
    click(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(waitUntil([this] { return find<QPushButton>(QStringLiteral("复制")) != nullptr; }));
    clickText(QStringLiteral("复制"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("书名:") + QString::fromStdString(title));
    // keyClick needs a widget, and focusWidget() is null when nothing has the focus; the log page
    // then takes the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : log, Qt::Key_Escape);
    navigator()->back();
    // Compares pointers: the debugger under the log page has to be the same one as before, not a
    // new one.
    ASSERT_TRUE(waitUntil([&] { return shown<DebugSiteRulePage>() == page; }));
    navigator()->back();

    // Detail, chapters and content, each opened anew from the same parameters.
    page = debug(rule, DebugStep::Detail, params);
    ASSERT_TRUE(page);
    EXPECT_EQ((*params)["detail"]["title"].get<std::string>(), title);
    navigator()->back();
    page = debug(rule, DebugStep::Chapter, params);
    ASSERT_TRUE(page);
    ASSERT_TRUE(params->contains("chapter"));
    navigator()->back();
    page = debug(rule, DebugStep::Content, params);
    ASSERT_TRUE(page);
    // A failed parse can also put text into the result, which would satisfy the wait in debug().
    // So the message is ruled out and a minimum length asked for.
    const QString content = page->resultEditor()->text();
    EXPECT_FALSE(content.contains(QStringLiteral("解析为空")));
    EXPECT_GT(content.size(), 20);
    navigator()->back();
    EXPECT_TRUE(waitUntil([] { return !debugLog().open; }));  // the log records only while a debugger stands
}

// Four copies of one novel rule, three of them broken in different ways, go through a full check
// and then through one that is cancelled.
TEST_F(RuleDebugJourney, ACheckDisablesExactlyTheBrokenRulesWithTheirReasonsAndCanBeCancelled) {
    // Being down or slow applies to a whole site, so each of these rules needs its own; the good
    // and the looping rule share the fixture's.
    SampleSite down, slow;
    down.start();
    slow.start();
    // All four rules come from the same text, so without ids of their own they could not be told
    // apart in the store.
    const auto named = [this](const SampleSite& from, const char* id, const char* name) {
        SiteRule rule = novel(from);
        rule.siteId = QString::fromUtf8(id);
        rule.siteName = QString::fromUtf8(name);
        return rule;
    };
    SiteRule good = named(site, "good", "正常书屋");
    SiteRule dead = named(down, "dead", "停服书屋");
    SiteRule lagging = named(slow, "slow", "慢速书屋");
    SiteRule looping = named(site, "loop", "死循环书屋");
    // This script never ends by itself, so only the check's time limit can finish the rule.
    // Dropping the discover rules leaves the check no other entry than this search.
    looping.searchRule->requestUrl = QStringLiteral("@js:while (true) {}");
    looping.discoverRules.reset();
    launch();
    runTask(SiteRuleManage::updateAll({good, dead, lagging, looping}));
    down.setDown(true);
    // Longer than the limit of 3 typed in below, so this rule has to time out: 4 s against 3 s.
    slow.setDelayMs(4000);

    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("管理站点"));
    ManageSite* rules = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (rules = shown<ManageSite>()) != nullptr; }));
    QListView* list = rules->list();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 4; }));
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rightClick);
    chooseFromMenu(QStringLiteral("多选"));
    clickText(QStringLiteral("全选"));
    clickText(QStringLiteral("校验"));
    CheckRuleView* check = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (check = shown<CheckRuleView>()) != nullptr; }));
    EXPECT_EQ(check->progress()->text(), QStringLiteral("当前进度:0%\n进度:4 / 0\n失败:0"));
    check->timeoutField()->setFocus();
    check->timeoutField()->selectAll();
    QTest::keyClicks(check->timeoutField(), QStringLiteral("3"));

    ManageSiteController* controller = rules->controller();
    clickText(QStringLiteral("开始检验"));
    // The token is nonzero while a check runs and 0 once it has ended or been cancelled; the waits
    // below rely on that.
    EXPECT_NE(controller->checkToken(), 0);
    ASSERT_TRUE(waitUntil([&] { return controller->checkToken() == 0; }, 20000));
    EXPECT_EQ(check->progress()->text(), QStringLiteral("当前进度:100%\n进度:4 / 4\n失败:3"));
    // The store may catch up after the token has gone back to 0, so the disabled rules are polled
    // for. Each comparison that holds adds 1 to the count.
    ASSERT_TRUE(waitUntil([] {
        int disabled = 0;
        for (const SiteRule& rule : SiteRuleManage::collection()->all()) disabled += rule.enable == false;
        return disabled == 3;
    }));
    std::map<QString, SiteRule> stored;
    for (SiteRule& rule : SiteRuleManage::collection()->all()) stored.emplace(*rule.siteId, std::move(rule));
    EXPECT_NE(stored[u"good"_qs].enable, false);
    // A site that is down counts as having found nothing, while the slow and the looping one run
    // out of time. Only the beginning is compared, so any text after the reason is left open.
    EXPECT_TRUE(stored[u"dead"_qs].desc->startsWith(QStringLiteral("失效:发现/搜索结果为空!\n\n\n")));
    EXPECT_TRUE(stored[u"slow"_qs].desc->startsWith(QStringLiteral("失效:校验超时")));
    EXPECT_TRUE(stored[u"loop"_qs].desc->startsWith(QStringLiteral("失效:校验超时")));

    // Again, cancelled while the slow site keeps the first group waiting: nothing more changes.
    slow.setDelayMs(1500);
    // Both sites now answer within the limit, so a check that went on after the cancel could add
    // to the counters read below.
    down.setDown(false);
    clickText(QStringLiteral("开始检验"));
    EXPECT_NE(controller->checkToken(), 0);
    clickText(QStringLiteral("取消检测"));
    EXPECT_EQ(controller->checkToken(), 0);
    EXPECT_EQ(check->progress()->text(), QStringLiteral("当前进度:0%\n进度:4 / 0\n失败:0"));
    // The condition never holds, so this always waits the full 2000 ms, longer than the slow
    // site's 1500 ms, and a late answer has had time to arrive.
    waitUntil([] { return false; }, 2000);
    EXPECT_EQ(controller->checkSuccess() + controller->checkFailed(), 0);
    int disabled = 0;
    for (const SiteRule& rule : SiteRuleManage::collection()->all()) disabled += rule.enable == false;
    EXPECT_EQ(disabled, 3);
    clickText(QStringLiteral("退出"));
    EXPECT_TRUE(waitUntil([&] { return shown<CheckRuleView>() == nullptr; }));
}
