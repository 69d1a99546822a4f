// The rule debugger against the sample site: a rule walked from search to content through the editor's
// shared parameters, the steps that refuse to start, errors with their protocol, and the debug log page.
#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "http/http_client.h"
#include "http/http_settings.h"
#include "page/debug/debug_log_controller.h"
#include "page/debug/debug_log_page.h"
#include "page/debug/debug_site_rule_model.h"
#include "page/debug/debug_site_rule_page.h"
#include "page/debug/segment_bar.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "widget/code_editor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// Runs the debugger's steps against a sample site started anew for each test. The debug log and
// the engine pool are shared by the whole process, so the constructor empties the log and the
// destructor closes the engines.
class DebugPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    DebugPages() {
        Http::setSettings({});
        runTask(HttpClient::initcacheStore());
        site.start();
        debugLog().clear();
    }
    ~DebugPages() override {
        // A condition that is never true makes this a plain 30 ms wait in which pending work can
        // finish. It runs in the destructor's body, while the site and folders still exist, and
        // before the engines are closed.
        waitUntil([] { return false; }, 30);
        JsEnginePool::instance().closeAll();
    }

    // Parses the rule afresh on each call, so a test can edit its copy without affecting another.
    SiteRule novel() const {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))));
    }

    // Opens the step on `params`, runs it and hands back the controller's result pane as JSON where it is JSON.
    Json step(const SiteRule& rule, DebugStep type, const DebugParams& params, QString* plain = nullptr,
              const QString& paramText = {}) {
        // The model lives for one call only; what passes from step to step is the JSON behind
        // params. The texts a test may want afterwards are copied out before the model goes.
        DebugSiteRuleModel model(rule, int(type), params);
        model.init();
        // init() fills in the parameter text itself, so a text of the test's own has to be set
        // after it.
        if (!paramText.isEmpty()) model.setParamText(paramText);
        runTask(model.request());
        protocol = model.protocolText();
        response = model.responseText();
        if (plain) *plain = model.resultText();
        try {
            return JsonText::parse(model.resultText());
        } catch (const JsonText::ParseError&) {
            // Content text and error messages are not JSON and come back as a null value; a caller
            // that needs the words themselves passes plain.
            return Json();
        }
    }

    ScratchFolders folders;
    SampleSite site;
    ToastSpy toasts;
    QString protocol, response;
};

// Walks one rule through its steps with a single params object. Each of search, detail and chapter
// stores its outcome there under its own key (queryInfo, detail, chapter), so the order of the
// steps matters.
TEST_F(DebugPages, EachStepFeedsTheNextThroughTheSharedParameters) {
    const SiteRule rule = novel();
    const auto params = std::make_shared<Json>(Json::object());

    // Search for a title of the library, as a user types it into the parameters.
    DebugSiteRuleModel search(rule, int(DebugStep::Search), params);
    search.init();
    EXPECT_EQ(JsonText::parse(search.paramText()), Json::parse(R"({"keyWord":"都市","pageIndex":1})"));
    EXPECT_TRUE(search.paramText().contains(u"\n\t\t\"keyWord\""_qs));  // two tabs a level
    search.setParamText(u"{\"keyWord\": \"剑\", \"pageIndex\": 1}"_qs);
    runTask(search.request());
    EXPECT_EQ(search.segmentValue(), 2);
    const Json found = JsonText::parse(search.resultText());
    // Stops the test on an empty result, since the lines below read the first entry of the list.
    ASSERT_GT(found["itemLength"].get<int>(), 0) << search.resultText().toStdString();
    EXPECT_FALSE(found.contains("debugError"));
    EXPECT_EQ((*params)["queryInfo"], found["list"][0]);
    EXPECT_TRUE(search.protocolText().startsWith(u"请求地址:\n"_qs + site.url(u"/novel/search"_qs)));
    EXPECT_TRUE(search.protocolText().contains(u"状态码:200"_qs));
    EXPECT_TRUE(search.responseText().contains(u"book-list"_qs));

    const Json detail = step(rule, DebugStep::Detail, params);
    EXPECT_EQ(detail["detailUrl"], found["list"][0]["detailUrl"]);
    EXPECT_TRUE(detail.contains("desc"));
    EXPECT_EQ((*params)["detail"], detail);

    const Json chapters = step(rule, DebugStep::Chapter, params);
    ASSERT_GT(chapters["itemLength"].get<int>(), 0);
    EXPECT_FALSE(chapters["list"][0].contains("contentUrl"));
    EXPECT_EQ((*params)["chapter"], chapters["list"][0]);

    QString content;
    step(rule, DebugStep::Content, params, &content);
    EXPECT_FALSE(content.isEmpty());
    // An empty parse is reported by this message, so checking for non-empty text alone would let a
    // failed parse pass.
    EXPECT_NE(content, u"解析为空"_qs);

    DebugSiteRuleModel recommend(rule, int(DebugStep::Recommend), params);
    recommend.init();
    // The keyword offered for the recommend step is the url of the chapter stored by the chapter
    // step above.
    EXPECT_EQ(JsonText::parse(recommend.paramText())["keyWord"], (*params)["chapter"]["url"]);
    EXPECT_TRUE(toasts.messages.isEmpty()) << toasts.messages.join(u'|').toStdString();
}

TEST_F(DebugPages, StepsWithoutWhatTheyNeedAskForItAndMakeNoRequest) {
    const auto params = std::make_shared<Json>(Json::object());
    // The cases run in this order on one shared params object. No step has stored a search hit in
    // it, so each one must stop with its own toast and leave result and protocol empty.
    const struct {
        DebugStep type;
        const char* shown;
        const char* toast;
    } cases[] = {
        {DebugStep::Detail, R"({"queryInfo":null})", "detailUrl不能为空"},
        {DebugStep::Chapter, R"({"queryInfo":{}})", "detailUrl不能为空"},
        {DebugStep::Content, R"({"queryInfo":{}})", "url不能为空"},
    };
    for (const auto& c : cases) {
        toasts.messages.clear();
        DebugSiteRuleModel model(novel(), int(c.type), params);
        model.init();
        EXPECT_EQ(JsonText::parse(model.paramText()), Json::parse(c.shown));
        runTask(model.request());
        EXPECT_EQ(toasts.messages, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_TRUE(model.resultText().isEmpty());
        EXPECT_TRUE(model.protocolText().isEmpty());
    }

    // A discover step needs the page's position.
    toasts.messages.clear();
    // The parameters hold no discoverIndex, so init() itself already reports an error and leaves
    // the parameter text empty.
    DebugSiteRuleModel discover(novel(), int(DebugStep::Discover), params);
    discover.init();
    ASSERT_EQ(toasts.messages.size(), 1);
    EXPECT_TRUE(toasts.messages[0].startsWith(u"错误!"_qs));
    EXPECT_TRUE(discover.paramText().isEmpty());
    runTask(discover.request());
    EXPECT_FALSE(discover.resultText().isEmpty());  // the text that is no JSON, shown as the error
}

TEST_F(DebugPages, ADiscoverPageIsDebuggedWithItsOwnTabAndTheRuleAsEdited) {
    SiteRule rule = novel();
    auto& shelf = (*rule.discoverRules)[1].searchRule;
    // The script writes the tab index into the address, which makes it visible in the protocol:
    // discoverIndex 1 selects the entry edited here, and the request must then contain tab=1.
    shelf->requestUrl =
        u"@js:return '/novel/category?genre=all&page=' + params.pageIndex + '&tab=' + params.tabIndex"_qs;
    const auto params = std::make_shared<Json>(Json{{"discoverIndex", 1}});
    const Json first = step(rule, DebugStep::Discover, params);
    EXPECT_GT(first["itemLength"].get<int>(), 0);
    EXPECT_TRUE(protocol.contains(u"tab=1"_qs)) << protocol.toStdString();

    // The same rule edited: the next run uses the edit, not an engine of the older version.
    shelf->title = u"@js:return 'EDITED ' + result"_qs;
    // The title and the rule's own script both change between two runs in the same process, so the
    // second run shows whether the edited rule is the one evaluated.
    rule.loadJs = u"var edited = true;"_qs;
    const Json edited = step(rule, DebugStep::Discover, params);
    EXPECT_TRUE(QString::fromStdString(edited["list"][0]["title"].get<std::string>()).startsWith(u"EDITED "_qs));
}

TEST_F(DebugPages, AFailedRequestKeepsItsProtocolAndShowsTheError) {
    SiteRule rule = novel();
    // A site that was started and stopped gives a valid host that no longer answers. The request
    // then fails with no response, yet the protocol must still name the address that was tried.
    SampleSite gone;
    gone.start();
    rule.host = gone.url(QString());
    gone.stop();
    QString text;
    step(rule, DebugStep::Search, std::make_shared<Json>(Json::object()), &text);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(response.isEmpty());
    EXPECT_TRUE(protocol.contains(u"/novel/search"_qs)) << protocol.toStdString();

    // An evaluation error is noted in front of the result, and the log holds it.
    rule = novel();
    // The script throws while a title is evaluated, after the page has been fetched. That must not
    // lose the result: it remains an object, with debugError as its first key.
    rule.searchRule->title = u"@js:throw new Error('bad title')"_qs;
    const Json noted =
        step(rule, DebugStep::Search, std::make_shared<Json>(Json{}), nullptr, u"{\"keyWord\": \"剑\"}"_qs);
    ASSERT_TRUE(noted.is_object());
    EXPECT_EQ(noted.begin().key(), "debugError");
    EXPECT_FALSE(debugLog().errors.empty());
}

TEST_F(DebugPages, TheResponseIsShownAsJsonWhenItSaysJson) {
    const QString described =
        u"{\"headers\":{\"content-type\":\"application/json; charset=utf-8\"},\"body\":\"{\\\"a\\\":1}\"}"_qs;
    bool json = false;
    EXPECT_EQ(DebugSiteRuleModel::serializationJson(described, &json), u"{\n\t\t\"a\": 1\n}"_qs);
    EXPECT_TRUE(json);
    const QString broken = u"{\"headers\":{\"content-type\":\"application/json\"},\"body\":\"{oops\"}"_qs;
    // The header promises JSON but the body does not parse, so the body comes back unchanged. The
    // flag argument may be left out.
    EXPECT_EQ(DebugSiteRuleModel::serializationJson(broken), u"{oops"_qs);
    const QString html = u"{\"headers\":{\"content-type\":\"text/html\"},\"body\":\"<p>\"}"_qs;
    // The flag is still true from the first call, so this call has to set it to false itself.
    EXPECT_EQ(DebugSiteRuleModel::serializationJson(html, &json), u"<p>"_qs);
    EXPECT_FALSE(json);
}

TEST_F(DebugPages, ThePageShowsOnePaneAtATimeAndTheLogRecordsOnlyWhileItIsOpen) {
    SiteRule rule = novel();
    // The script after the selector logs a line and passes the result on, so the search works as
    // before and leaves one known entry for the log page to show below.
    rule.searchRule->list = u"div.book-list div.book@js:console.log('列表开始了'); return result"_qs;
    {
        DebugSiteRulePage page(rule, int(DebugStep::Search), std::make_shared<Json>(Json::object()));
        page.resize(420, 800);
        page.show();
        EXPECT_TRUE(debugLog().open);
        EXPECT_EQ(page.panes()->currentIndex(), 0);
        // Waits for the default parameters to appear before replacing them, so that they cannot
        // arrive later and overwrite the test's text.
        EXPECT_TRUE(waitUntil([&] { return page.paramEditor()->text().contains(u"都市"_qs); }));
        page.paramEditor()->setText(u"{\"keyWord\": \"剑\"}"_qs);
        QTest::mouseClick(page.requestButton(), Qt::LeftButton);
        // Checked straight after the click, without waiting for the answer: the page turns to the
        // result pane when the request starts.
        EXPECT_EQ(page.panes()->currentIndex(), 2);
        EXPECT_TRUE(waitUntil([&] { return page.resultEditor()->text().contains(u"itemLength"_qs); }));
        EXPECT_TRUE(page.protocolView()->toPlainText().startsWith(u"请求地址:"_qs));
        page.segments()->chosen(1);
        EXPECT_EQ(page.panes()->currentIndex(), 1);
        EXPECT_EQ(page.responseEditor()->language(), CodeLanguage::Html);
    }
    // The page was destroyed at the end of the block, which stops the recording; the entries
    // already made stay and can be read by a log page opened afterwards.
    EXPECT_FALSE(debugLog().open);
    ASSERT_FALSE(debugLog().logs.empty());

    DebugLogPage log;
    log.resize(420, 800);
    log.show();
    const QModelIndex first = log.controller()->model()->index(0, 0);
    EXPECT_EQ(first.data(DebugLogModel::TextRole).toString(), u"列表开始了"_qs);
    log.segments()->chosen(2);
    EXPECT_EQ(log.controller()->model()->kind(), DebugLogKind::Error);
    // The error list is the one on show, yet clearing empties the ordinary log entries too.
    log.controller()->clear();
    EXPECT_TRUE(debugLog().logs.empty());
    EXPECT_EQ(log.controller()->model()->rowCount(), 0);
}

TEST_F(DebugPages, ClosingInMidRequestIsSafe) {
    // The delay keeps the request unanswered while the page is deleted, and the 500 ms wait
    // further down outlasts it, so the late answer meets a page that is gone.
    site.setDelayMs(300);
    auto* page = new DebugSiteRulePage(novel(), int(DebugStep::Search), std::make_shared<Json>(Json::object()));
    page->requestButton()->click();
    // The next debugger opens before the closed page is gone: it goes on recording.
    auto next = std::make_unique<DebugSiteRuleModel>(novel(), int(DebugStep::Search), nullptr);
    // From here two debuggers overlap. Closing the older one must leave the log open, and only the
    // end of this one may close it. It also runs without any params object.
    next->init();
    delete page;
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(debugLog().open);
    next.reset();
    EXPECT_FALSE(debugLog().open);
}

// Ordinary and warning titles are cut to 20 characters, error titles to 100: 21 characters become
// 20 and 101 become 100, while a text of exactly 20 stays whole.
TEST(DebugLogRows, TitlesAreShortAndTimesCarryMicrosecondsOnlyWhenThereAreAny) {
    const QString twenty(20, u'字');
    EXPECT_EQ(DebugLogModel::titleOf(twenty, DebugLogKind::Log), twenty);
    EXPECT_EQ(DebugLogModel::titleOf(twenty + u'多', DebugLogKind::Warn), twenty);
    const QString long101(101, u'e');
    EXPECT_EQ(DebugLogModel::titleOf(long101, DebugLogKind::Error).size(), 100);

    const QDateTime at(QDate(2024, 3, 5), QTime(12, 30, 45, 123));
    // The log counts in microseconds. 123 ms prints as .123, and 7 microseconds more print as
    // .123007, padded to six digits.
    const std::int64_t micros = at.toMSecsSinceEpoch() * 1000;
    EXPECT_TRUE(DebugLogModel::timeText(micros).endsWith(u"T12:30:45.123"_qs));
    EXPECT_TRUE(DebugLogModel::timeText(micros + 7).endsWith(u"T12:30:45.123007"_qs));
    EXPECT_TRUE(DebugLogModel::timeText(micros).startsWith(u"2024-03-05"_qs));
}

// A run that logs without end keeps the newest entries and one line that counts the others.
TEST(DebugLogRows, TheLogKeepsItsNewestEntriesAndCountsTheRest) {
    std::int64_t now = 1'700'000'000'000'000;
    // Every reading of the clock is one microsecond later than the last, so no two readings are
    // equal and sorting by time has one definite outcome.
    const Clock::Override clock([&] { return ++now; });
    DebugLog& log = debugLog();
    log.clear();
    log.open = true;
    // Taken as a starting value because the counter may already stand above zero; the difference
    // must count the entries that were dropped as well.
    const std::uint64_t before = log.errorsAdded;
    const std::size_t total = 3 * DebugLog::kept + 17;
    for (std::size_t i = 0; i < total; ++i) log.addError(QString::number(i));
    log.open = false;
    // The list may grow a quarter beyond the kept number before it is trimmed, and the line that
    // counts the omitted entries takes one more place.
    ASSERT_LE(log.errors.size(), DebugLog::kept + DebugLog::kept / 4 + 1);
    EXPECT_EQ(log.errorsAdded - before, total);
    log.sort();
    EXPECT_EQ(log.errors.front().text, QString::number(total - 1));
    // One of the remaining lines is the counting line, so it is not an entry. With 10 added and 5
    // lines left, 4 are entries and 6 were omitted. Numbering starts at 0, so the oldest entry
    // left is number 6, just above the counting line, and the newest is 9.
    const std::size_t omitted = total - (log.errors.size() - 1);
    EXPECT_EQ(log.errors.back().text, u"……已省略较早的 %1 条记录"_qs.arg(omitted));
    EXPECT_EQ(log.errors[log.errors.size() - 2].text, QString::number(omitted));
    log.clear();
}

}  // namespace
