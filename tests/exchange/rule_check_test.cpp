/*
 * Checks the functions for options, order, time-outs and failure texts on fixed values, then runs
 * real checks of site rules against local sample sites. The fixture starts four sites; a test
 * makes rules from them, usually stores these, changes how a site answers and lets a RuleCheckRun
 * go through the list. The outcome is read in three places: the run's passed and failed counts,
 * its ruleStored signal, and the enable and desc fields of the rules read back from the store.
 */
#include "exchange/rule_check.h"

#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "http/http_failure.h"
#include "http/http_settings.h"
#include "rule_store_fixture.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <map>

using namespace std::chrono_literals;

namespace {

// The four flags stand in the order search, discover, chapter, content. Chapter needs search or
// discover, and content needs chapter, so switching one off also clears what hangs on it: chapter
// off turns {1,1,1,1} into {1,1,0,0}. Switching on brings nothing else back, and is ignored while
// the step it needs is off.
TEST(CheckOptions, DependentStepsFollowTheSwitches) {
    using O = CheckOption;
    // A default config has all four switches on; the cases below and the runs with CheckConfig{}
    // count on that.
    const CheckConfig all;
    const CheckConfig onlySearch{true, false, true, true};
    const CheckConfig onlyDiscover{false, true, true, true};
    const CheckConfig none{false, false, false, false};
    const struct {
        CheckConfig before;
        CheckOption option;
        bool on;
        CheckConfig after;
    } cases[] = {
        {all, O::Search, false, {false, true, true, true}},
        {onlySearch, O::Search, false, none},
        {none, O::Search, true, {true, false, false, false}},
        {all, O::Discover, false, onlySearch},
        {onlyDiscover, O::Discover, false, none},
        {none, O::Discover, true, {false, true, false, false}},
        {all, O::Chapter, false, {true, true, false, false}},
        {none, O::Chapter, true, none},
        {{true, false, false, false}, O::Chapter, true, {true, false, true, false}},
        {all, O::Content, false, {true, true, true, false}},
        {{true, true, false, false}, O::Content, true, {true, true, false, false}},
        {{false, false, false, false}, O::Content, true, none},
        {{true, false, true, false}, O::Content, true, onlySearch},
    };
    for (const auto& c : cases) EXPECT_EQ(changeCheckOption(c.before, c.option, c.on), c.after);
}

TEST(CheckRun, OrderTimeOutsAndReasons) {
    // The order goes through the positions in strides of five, then starts again one further on:
    // 0, 5, 10, then 1, 6, and so on up to 4, 9. Each position comes up exactly once.
    EXPECT_EQ(checkOrder(11), (std::vector<size_t>{0, 5, 10, 1, 6, 2, 7, 3, 8, 4, 9}));
    EXPECT_TRUE(checkOrder(0).empty());
    // Text that is no positive whole number falls back to 60 seconds, and that includes zero, a
    // negative number and a fraction.
    for (const char* text : {"", "abc", "0", "-5", "1.5"}) EXPECT_EQ(checkTimeoutSeconds(QString::fromUtf8(text)), 60);
    EXPECT_EQ(checkTimeoutSeconds(QStringLiteral("12")), 12);

    using Kind = HttpRequestFailure::Kind;
    using Cause = HttpRequestFailure::Cause;
    // The generic parameter keeps the error's own type, so make_exception_ptr stores the whole
    // object and not a sliced base.
    const auto text = [](auto error) { return checkFailureText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(RuleCheckFailure(QStringLiteral("章节结果为空!"))), QStringLiteral("失效:章节结果为空!"));
    EXPECT_EQ(text(HttpRequestFailure(Kind::ReceiveTimeout, u"x"_qs)), QStringLiteral("失效:请求连接超时"));
    EXPECT_EQ(text(HttpRequestFailure(Kind::ConnectionError, u"x"_qs)), QStringLiteral("失效:网路连接出错!"));
    // A cancelled request gives the bare prefix without a reason, and so does the thrown int
    // below, which is no exception class at all.
    EXPECT_EQ(text(HttpRequestFailure(Kind::Cancelled, u"x"_qs)), QStringLiteral("失效:"));
    // With a socket cause the text carries the cause's message, "reset", and drops the failure's
    // own "x"; without a cause, as in the next check, "x" is shown.
    EXPECT_EQ(text(HttpRequestFailure(Kind::Other, u"x"_qs, Cause{Cause::Type::Socket, u"reset"_qs})),
              QStringLiteral("失效:Socket异常!reset"));
    EXPECT_EQ(text(HttpRequestFailure(Kind::Other, u"x"_qs)), QStringLiteral("失效:网络错误!x"));
    EXPECT_EQ(text(42), QStringLiteral("失效:"));
}

// Rules of sample sites that work, are down, are gone, are slow or loop for ever, checked for real.
class RuleCheckTest : public RuleStore {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    RuleCheckTest() {
        // Settings are shared by the whole process, so they go back to their defaults before any
        // site is asked.
        Http::setSettings({});
        working.start();
        down.start();
        slow.start();
        gone.start();
    }
    ~RuleCheckTest() override {
        // The condition is never true, so this is a plain pause of 50 ms. The engines are closed
        // after it, and the sites go last, because members are destroyed after the destructor's
        // body.
        waitUntil([] { return false; }, 50);
        JsEnginePool::instance().closeAll();
    }

    // Gives the site's sample rule an id and name of its own, so that several rules of one site
    // can lie side by side in the store.
    static SiteRule sample(const SampleSite& site, const QString& siteId, const char* name) {
        SiteRule rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))));
        rule.siteId = siteId;
        rule.siteName = QString::fromUtf8(name);
        return rule;
    }

    // Looks rules up by id, so the checks don't depend on the order of the store. A rule without
    // an id lands under the empty string, and of two with the same id the first is kept.
    std::map<QString, SiteRule> storedById() const {
        std::map<QString, SiteRule> out;
        for (SiteRule& rule : stored()) out.emplace(rule.siteId.value_or(QString()), std::move(rule));
        return out;
    }

    SampleSite working, down, slow, gone;
};

TEST_F(RuleCheckTest, DisablesExactlyTheBrokenRulesWithTheirReasons) {
    SiteRule good = sample(working, u"good"_qs, "好的");
    good.enable = false;  // passed: enabled again
    good.desc = u"旧说明"_qs;
    SiteRule fallback = sample(working, u"fallback"_qs, "搜不到");
    fallback.searchRule->requestUrl = u"/novel/search?q=nothing-at-all"_qs;  // discover's works decide
    SiteRule dead = sample(down, u"dead"_qs, "挂了");
    dead.desc = u"abc"_qs;
    SiteRule closed = sample(gone, u"closed"_qs, "关了");
    SiteRule lagging = sample(slow, u"slow"_qs, "慢的");
    SiteRule looping = sample(working, u"loop"_qs, "死循环");
    looping.searchRule->requestUrl = u"@js:while (true) {}"_qs;
    // Without discover rules the search script is the only source of works, so nothing can rescue
    // this rule.
    looping.discoverRules.reset();
    SiteRule unsupported = sample(working, u"browser"_qs, "浏览器");
    unsupported.searchRule->list = u"@js:startBrowser('x')"_qs;
    runTask(SiteRuleManage::updateAll({good, fallback, dead, closed, lagging, looping, unsupported}));
    down.setDown(true);
    gone.stop();
    // The delay of 2000 ms is far above the 300 ms that the second run allows.
    slow.setDelayMs(2000);

    // Rules that answer, well or badly, within any time-out.
    RuleCheckRun run({good, fallback, dead, closed, unsupported}, CheckConfig{}, 30s);
    std::vector<QString> reported;
    // Records the ids in the order of the signals, so the comparison below covers both which rules
    // were written and in what order.
    QObject::connect(&run, &RuleCheckRun::ruleStored, [&](const SiteRule& rule, const std::optional<QString>&) {
        reported.push_back(rule.siteId.value_or(QString()));
    });
    runTask(run.run(), 60000);
    EXPECT_EQ(run.passed(), 2);
    EXPECT_EQ(run.failed(), 3);
    // The good rule is stored again because it was disabled; the fallback rule was enabled already.
    EXPECT_EQ(reported, (std::vector<QString>{u"good"_qs, u"dead"_qs, u"closed"_qs, u"browser"_qs}));

    // Rules that can never answer within a short one: a site slower than it, a script that never ends.
    RuleCheckRun late({lagging, looping}, CheckConfig{}, 300ms);
    runTask(late.run(), 20000);
    EXPECT_EQ(late.passed(), 0);
    EXPECT_EQ(late.failed(), 2);

    auto rules = storedById();
    EXPECT_EQ(rules[u"good"_qs].enable, true);
    // Passing switches the rule on but leaves its old description alone.
    EXPECT_EQ(rules[u"good"_qs].desc, u"旧说明"_qs);
    // The field is optional; this accepts both true and unset.
    EXPECT_NE(rules[u"fallback"_qs].enable, false);
    EXPECT_EQ(rules[u"dead"_qs].enable, false);
    // The reason goes in front of the old description, parted from it by three line breaks, so
    // "abc" survives at the end.
    EXPECT_EQ(rules[u"dead"_qs].desc, u"失效:发现/搜索结果为空!\n\n\nabc"_qs);
    // Only the first line is compared, because the rule's earlier description may follow the
    // reason.
    EXPECT_EQ(rules[u"closed"_qs].desc->section(u'\n', 0, 0), u"失效:网路连接出错!"_qs);
    EXPECT_EQ(rules[u"slow"_qs].desc->section(u'\n', 0, 0), u"失效:校验超时"_qs);
    EXPECT_EQ(rules[u"loop"_qs].desc->section(u'\n', 0, 0), u"失效:校验超时"_qs);
    EXPECT_EQ(rules[u"browser"_qs].desc->section(u'\n', 0, 0), u"失效:规则包含不支持的方法"_qs);

    // The slow rule's abandoned check ends later and changes nothing; the loop no longer holds its engine.
    waitUntil([] { return false; }, 2200);
    // The 2200 ms wait outlasts the site's delay of 2000 ms, so the late answer has come in by now
    // and must not be counted a second time.
    EXPECT_EQ(late.failed(), 2);
    const JsSession session = JsEnginePool::instance().getEngine(looping);
    EXPECT_EQ(runTask(session.evaluate(u"6 * 7"_qs, false), 5000), Json(42));

    // Failing again puts a second reason in front.
    RuleCheckRun again({rules[u"dead"_qs]}, CheckConfig{}, 5s);
    // The rule was read back from the store, so it already carries the first reason; the original
    // object would still have only "abc".
    runTask(again.run());
    EXPECT_EQ(storedById()[u"dead"_qs].desc, u"失效:发现/搜索结果为空!\n\n\n失效:发现/搜索结果为空!\n\n\nabc"_qs);
}

TEST_F(RuleCheckTest, ChapterOffPassesOnWorksAlone) {
    SiteRule rule = sample(working, u"good"_qs, "好的");
    rule.chapterRule.reset();  // would fail the chapter step
    runTask(SiteRuleManage::update(rule));
    // Switching chapter off takes content with it, so the run ends at the list of works and never
    // reaches the removed chapter rule.
    RuleCheckRun run({rule}, changeCheckOption(CheckConfig{}, CheckOption::Chapter, false), 10s);
    runTask(run.run());
    EXPECT_EQ(run.passed(), 1);
    EXPECT_EQ(run.failed(), 0);
    EXPECT_TRUE(stored().front().enable.value_or(true));

    RuleCheckRun withChapters({rule}, CheckConfig{}, 10s);
    runTask(withChapters.run());
    EXPECT_EQ(withChapters.failed(), 1);
    EXPECT_EQ(stored().front().desc->section(u'\n', 0, 0), u"失效:章节结果为空!"_qs);
}

TEST_F(RuleCheckTest, ACancelledRunChangesNothingMore) {
    std::vector<SiteRule> rules;
    for (int i = 0; i < 4; ++i) rules.push_back(sample(slow, u"slow-%1"_qs.arg(i), "慢的"));
    runTask(SiteRuleManage::updateAll(rules));
    slow.setDelayMs(200);
    slow.setDown(true);  // every rule fails

    // Cancelled after the first rule was stored: the others stay as they were.
    RuleCheckRun run(rules, CheckConfig{}, 10s);
    int stores = 0;
    // Cancels from inside the signal's handler, while the run is still in the middle of its list.
    QObject::connect(&run, &RuleCheckRun::ruleStored, &run, [&] {
        ++stores;
        run.cancel();
    });
    runTask(run.run());
    EXPECT_TRUE(run.isCancelled());
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(run.failed(), 1);
    EXPECT_EQ(stores, 1);
    int disabled = 0;
    // An unset enable doesn't equal false, so only rules that were expressly disabled add one.
    for (const SiteRule& rule : stored()) disabled += rule.enable == false;
    EXPECT_EQ(disabled, 1);

    // Cancelled while the first request is under way: its failure is not even counted.
    RuleCheckRun midway({stored().back()}, CheckConfig{}, 10s);
    // At 50 ms the request is still waiting, since the site answers after 200 ms.
    QTimer::singleShot(50, &midway, [&] { midway.cancel(); });
    runTask(midway.run());
    EXPECT_EQ(midway.failed(), 0);
    // Waits past the 200 ms delay, so a late failure would have had time to show up in the count.
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(midway.failed(), 0);
    disabled = 0;
    for (const SiteRule& rule : stored()) disabled += rule.enable == false;
    EXPECT_EQ(disabled, 1);
}

TEST_F(RuleCheckTest, ARunWithNeitherSearchNorDiscoverIsRefused) {
    const CheckConfig none = changeCheckOption({false, true, true, true}, CheckOption::Discover, false);
    // The refusal comes from the constructor, before anything is run; an empty list with valid
    // options is accepted and simply ends.
    EXPECT_THROW(RuleCheckRun({}, none, 1s), RuleCheckFailure);
    RuleCheckRun empty({}, CheckConfig{}, 1s);
    runTask(empty.run());
    EXPECT_EQ(empty.total(), 0);

    // Rules that fail before any request, one after another, each checked in a turn of its own.
    std::vector<SiteRule> unsupported;
    for (int i = 0; i < 300; ++i) {
        SiteRule rule = sample(working, u"browser-%1"_qs.arg(i), "浏览器");
        rule.searchRule->requestUrl = u"@js:startBrowser('x')"_qs;
        unsupported.push_back(std::move(rule));
    }
    RuleCheckRun many(unsupported, CheckConfig{}, 10s);
    runTask(many.run(), 60000);
    EXPECT_EQ(many.failed(), 300);
}

}  // namespace
