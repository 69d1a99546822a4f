// The validity check from the rule list: the selected rules, the dialog's options, a run that disables the
// broken rule, and a run cancelled in mid-check.
#include "page/rules/check_rule_view.h"
#include "page/rules/manage_site.h"
#include "page/rules/manage_site_controller.h"

#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "platform/wake_lock.h"
#include "rules_fixture.h"
#include "sample_site.h"
#include "support/wait_until.h"

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Two sites serve the same sample rule under different ids, one reachable and one down, so a run
// over both gives one success and one failure.
class RuleCheckView : public RulePages {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    RuleCheckView() {
        working.start();
        broken.start();
        good = sampleRule(working, "good", "好的");
        bad = sampleRule(broken, "bad", "坏的");
        put({good, bad});
        controller.init();
        // Taken down only after its rule has been built and stored.
        broken.setDown(true);
        host.resize(800, 700);
        host.show();
    }
    ~RuleCheckView() override {
        // The condition is never true, so this simply waits out its time and lets late work finish
        // before the script engines are closed.
        waitUntil([] { return false; }, 30);
        JsEnginePool::instance().closeAll();
    }

    static SiteRule sampleRule(const SampleSite& site, const char* id, const char* name) {
        SiteRule rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))));
        rule.siteId = QString::fromUtf8(id);
        rule.siteName = QString::fromUtf8(name);
        return rule;
    }
    // Reads the store anew on each call, so it sees what a check has written since. An unknown id
    // gives a default rule.
    SiteRule storedRule(const char* id) const {
        for (const SiteRule& rule : stored())
            if (rule.siteId == QString::fromUtf8(id)) return rule;
        return {};
    }

    SampleSite working, broken;
    SiteRule good, bad;
    ManageSiteController controller;
    // Declared last and so destroyed first: a dialog that is still a child of this widget goes
    // before the controller it points to.
    QWidget host;
};

TEST_F(RuleCheckView, ARunFromTheDialogDisablesTheBrokenRuleAndThenLetsTheDialogClose) {
    controller.initCheckRule();
    auto* view = new CheckRuleView(&host, &controller);
    view->open();
    EXPECT_EQ(view->progress()->text(), u"等待检测"_qs);

    controller.setSelectMode(true);
    controller.toogleSelect(storedRule("bad"));
    controller.toogleSelect(storedRule("good"));
    // Called a second time because the check list is filled from the selection at this moment. The
    // first call came before anything was selected.
    controller.initCheckRule();
    ASSERT_EQ(controller.checkList().size(), 2u);
    EXPECT_EQ(controller.checkList()[0].siteId, u"bad"_qs);  // selection order
    view->timeoutField()->setText(u"20"_qs);
    view->startButton()->click();
    // The token is nonzero while a run is active and 0 otherwise. The wake lock is held for the
    // same span.
    EXPECT_NE(controller.checkToken(), 0);
    EXPECT_TRUE(WakeLock::held());
    EXPECT_FALSE(view->startButton()->isEnabled());
    view->exitButton()->click();  // refused while running
    EXPECT_TRUE(toasts.messages.contains(u"正在检验中..."_qs));
    EXPECT_TRUE(view->isVisible());

    ASSERT_TRUE(waitUntil([&] { return controller.checkToken() == 0; }, 20000));
    EXPECT_EQ(view->progress()->text(), u"当前进度:100%\n进度:2 / 2\n失败:1"_qs);
    EXPECT_FALSE(WakeLock::held());
    // The result reaches the store separately from the end of the run, so the test waits for it.
    // The description is read only afterwards, once it is certain to be set.
    ASSERT_TRUE(waitUntil([&] { return storedRule("bad").enable == false; }));
    EXPECT_TRUE(storedRule("bad").desc->startsWith(u"失效:"_qs));
    // enable is optional, and an unset value counts as enabled. Comparing with false accepts both
    // unset and true.
    EXPECT_NE(storedRule("good").enable, false);
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->cancelButton()->isEnabled());

    // A QPointer turns null when its object is deleted, so this checks that the dialog is
    // destroyed and not merely hidden.
    const QPointer<CheckRuleView> alive(view);
    view->exitButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
}

TEST_F(RuleCheckView, TheOptionsFollowEachOtherAndARunWithoutWorksIsRefused) {
    controller.initCheckRule();
    auto* view = new CheckRuleView(&host, &controller);
    view->open();
    // With search off, discover still supplies works, so option 2 stays checked. Only when both
    // sources are off are the remaining options cleared.
    view->option(0)->click();  // 搜索 off
    EXPECT_TRUE(view->option(2)->isChecked());
    view->option(1)->click();  // 发现 off: nothing to take chapters from
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(view->option(i)->isChecked()) << i;
    view->option(3)->click();  // 正文 cannot come back alone
    EXPECT_FALSE(view->option(3)->isChecked());
    view->startButton()->click();
    EXPECT_EQ(controller.checkToken(), 0);
    // The refused start adds a single message, and the clicks on the options add none.
    EXPECT_EQ(toasts.messages.size(), 1);
    view->option(1)->click();
    EXPECT_TRUE(controller.checkConfig().discover);
    view->done(0);
}

TEST_F(RuleCheckView, ACancelledRunStopsCountingAndAFreshRunIsItsOwn) {
    broken.setDown(false);
    // Long enough for the check of this site to be still waiting when the run is cancelled.
    broken.setDelayMs(400);
    controller.setSelectMode(true);
    controller.toogleSelect(storedRule("bad"));
    controller.toogleSelect(storedRule("good"));
    controller.initCheckRule();
    // launch() does not wait for the run to end, but the token is already set when it returns.
    launch(controller.startCheckRule());
    EXPECT_NE(controller.checkToken(), 0);
    controller.stopCheck();
    EXPECT_EQ(controller.checkToken(), 0);
    EXPECT_FALSE(WakeLock::held());
    // The first number is the count of rules and the second the finished ones, so 2 / 0 means that
    // neither had finished when the run was stopped.
    EXPECT_EQ(controller.checkProgressText(), u"当前进度:0%\n进度:2 / 0\n失败:0"_qs);

    // A new run while the cancelled one still waits for its site.
    broken.setDelayMs(0);
    launch(controller.startCheckRule());
    const int token = controller.checkToken();
    EXPECT_NE(token, 0);
    ASSERT_TRUE(waitUntil([&] { return controller.checkToken() == 0; }, 20000));
    // Exactly 2: a late result of the cancelled run must not be added to the counts of the new
    // one.
    EXPECT_EQ(controller.checkSuccess(), 2);
    EXPECT_EQ(controller.checkFailed(), 0);
    // Longer than the 400 ms delay, so the old request has been answered by the time the counts
    // are read again.
    waitUntil([] { return false; }, 500);  // the cancelled run ends meanwhile and changes nothing
    EXPECT_EQ(controller.checkSuccess(), 2);
    for (const SiteRule& rule : stored()) EXPECT_NE(rule.enable, false);
}

}  // namespace
