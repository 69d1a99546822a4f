// Global search against the real store and sample sites: hits of every source in rule order, sites that are
// down, slow or need a browser, later searches and closed pages that drop late answers, the local scope.
#include "api/operation_bound.h"
#include "api/script/js_engine.h"
#include "page/search/global_search_controller.h"

#include "search_fixture.h"
#include "widget/work_list_model.h"

#include "support/hostile_routes.h"
#include "support/loopback_server.h"

#include <QFile>
#include <QPointer>

namespace {

// Lists the site ids in the order of the hits, folding only neighbours with the same id. Hits from
// A, A, B, A give A, B, A, so a site whose hits were split by another's would be noticed. A
// missing id counts as an empty string.
QStringList sitesOf(const std::vector<SearchResultItem>& hits) {
    QStringList ids;
    for (const SearchResultItem& hit : hits)
        if (ids.isEmpty() || ids.back() != hit.searchItem->siteId.value_or(QString()))
            ids << hit.searchItem->siteId.value_or(QString());
    return ids;
}

// Keeps one entry per hit, duplicates included; a work without a name gives an empty string, so
// positions still match the hits.
QStringList namesOf(const std::vector<SearchResultItem>& hits) {
    QStringList names;
    for (const SearchResultItem& hit : hits) names << hit.searchItem->name.value_or(QString());
    return names;
}

class GlobalSearchTest : public SearchPages {};

}  // namespace

TEST_F(GlobalSearchTest, EveryNovelSourceAnswersAndTheHitsComeInRuleOrder) {
    SampleSite& site = startSite();
    // The JSON source answers first, but the page source has the higher level and comes first.
    storeNovels(site);
    // The comic rule is stored but excluded by the type chosen below, which is why only two rules
    // are usable.
    SiteRule comic = ruleOf(site, "sample-comic");
    store({comic});
    setOptions({.type = SearchSiteRuleType::novel});

    GlobalSearchController controller;
    EXPECT_EQ(controller.usableRuleCount(), 2);
    const QString keyword = book(2).title;
    // Returns only when the whole search has ended, so the counters can be read directly
    // afterwards.
    runTask(controller.search(keyword));

    EXPECT_TRUE(controller.showSearchList());
    ASSERT_EQ(controller.selectedRules().size(), 2u);
    EXPECT_EQ(controller.progress(), 1.0);
    EXPECT_EQ(controller.successCount(), 2);
    EXPECT_EQ(controller.failureCount(), 0);
    EXPECT_EQ(sitesOf(controller.filteredResults()), texts({"sample-novel", "sample-novel-api"}));
    EXPECT_TRUE(namesOf(controller.filteredResults()).contains(keyword));
    // The list shows the same works in the same order.
    ASSERT_EQ(controller.model()->rowCount(), int(controller.filteredResults().size()));
    // The view's rows must match the filtered hits one by one, because a click on a row is
    // answered with the hit of the same index.
    for (int row = 0; row < controller.model()->rowCount(); ++row)
        EXPECT_EQ(controller.model()->item(row), controller.filteredResults()[size_t(row)].searchItem);
    // Each hit carries the rule that found it.
    for (const SearchResultItem& hit : controller.filteredResults())
        EXPECT_EQ(hit.siteRule->siteId, hit.searchItem->siteId);
    // The keyword reaches the history separately from the search's own end, so it may still be
    // missing when the search returns.
    EXPECT_TRUE(waitUntil([&] { return controller.history() == QStringList{keyword}; }));
}

// Five rules run: the good and the slow site succeed, while the one that is down, the one that
// needs a browser and the one with a dead address fail. Progress must still reach 1.0, which shows
// that failures count as finished.
TEST_F(GlobalSearchTest, ADeadSlowOrBrokenSiteCostsAMessageAndTheOthersStillArrive) {
    SampleSite& good = startSite();
    SampleSite& down = startSite();
    SampleSite& slow = startSite();
    down.setDown(true);
    // A delay that should slow the site down without making it fail.
    slow.setDelayMs(300);
    // The suffix is added to both the id and the name of the rule, so copies of one sample can be
    // stored together and told apart in the results.
    SiteRule browser = ruleOf(good, "sample-novel", QStringLiteral("-browser"));
    browser.searchRule->requestUrl = QStringLiteral("@js:startBrowser('/x')");
    SiteRule gone = ruleOf(good, "sample-novel-api", QStringLiteral("-gone"));
    gone.host = QStringLiteral("http://127.0.0.1:1");  // nothing listens there
    store({ruleOf(good, "sample-novel"), ruleOf(down, "sample-novel", QStringLiteral("-down")),
           ruleOf(slow, "sample-novel-api", QStringLiteral("-slow")), browser, gone});
    setOptions({.type = SearchSiteRuleType::novel});

    GlobalSearchController controller;
    runTask(controller.search(book(2).title));
    EXPECT_EQ(controller.progress(), 1.0);
    EXPECT_EQ(controller.successCount(), 2);
    EXPECT_EQ(controller.failureCount(), 3);
    // Sorted before comparing, since this test is about which sites answered and not about their
    // order.
    QStringList found = sitesOf(controller.filteredResults());
    found.sort();
    EXPECT_EQ(found, texts({"sample-novel", "sample-novel-api-slow"}));
    QStringList failed;
    for (const SearchFailure& failure : controller.failures()) {
        failed << failure.siteName;
        EXPECT_FALSE(failure.message.isEmpty()) << failure.siteName.toStdString();
        // This failure has a fixed text of its own; for the others it is enough that the message
        // is not empty.
        if (failure.siteName.endsWith(u"-browser")) EXPECT_EQ(failure.message, QStringLiteral("不支持全局搜索的方法"));
    }
    failed.sort();
    EXPECT_EQ(failed, (QStringList{QStringLiteral("示例书屋-browser"), QStringLiteral("示例书屋-down"),
                                   QStringLiteral("示例书屋·接口-gone")}));
}

// The largest the process has been, in bytes.
qint64 peakResident() {
    // Without /proc the result is 0, which meets any upper limit, so the memory check has effect
    // only on Linux.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // A line such as "VmHWM:   2048 kB" loses its six-character label and the blanks, is cut at
    // the space to "2048" and multiplied by 1024, giving 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

// Sites and scripts that misbehave in every way a transfer or an evaluation can: each costs its own rule a
// message, within its bounds, and the good rules' hits still come, search after search.
TEST_F(GlobalSearchTest, HostileRulesOfEveryKindFailAloneAndTheGoodOnesAnswer) {
    // The limits apply to the engine as a whole and not to one controller, so they are kept here
    // and put back at the end.
    const JsWorker::Limits saved = KorviJsEngine::limits();
    // Running time 300 ms, memory 64 << 20 bytes, which is 64 MiB, and 1500 ms as the last value.
    // They are small so that the rules below fail quickly, and the messages expected of them quote
    // the 0.3 seconds.
    KorviJsEngine::setLimits({std::chrono::milliseconds(300), std::size_t(64) << 20, std::chrono::milliseconds(1500)});
    HttpSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(300);
    settings.receiveTimeout = std::chrono::milliseconds(300);
    Http::setSettings(settings);
    LoopbackServer hostile;
    // The routes are in place before the server starts to listen.
    addHostileRoutes(hostile.routes());
    hostile.start();
    SampleSite& site = startSite();
    // Where two bounds race, a slow machine may meet the time bound first: either message is that bound's own.
    const struct {
        // Makes the rule's id and name unique and is used again below to find its failure.
        const char* suffix;
        QString requestUrl;
        // Only a fragment of the message, looked for with contains.
        const char* message;
        // Defaults to null, so that most rows can leave it out; it is filled only where a second
        // bound may strike first.
        const char* orMessage = nullptr;
    } bad[] = {
        {"-trickles", hostile.url(u"/trickle"_qs), "超时"},
        {"-endless", hostile.url(u"/endless"_qs), "回应超过 64 MiB", "接收数据超时"},
        {"-bomb", hostile.url(u"/bomb"_qs), "回应超过 64 MiB"},
        {"-loop", hostile.url(u"/loop"_qs), "重定向超过 5 次"},
        {"-loops", u"@js:while (true) {}"_qs, "脚本运行超过 0.3 秒"},
        {"-waits", u"@js:await new Promise(() => {}); return ''"_qs, "永远不会完成"},
        {"-grows", u"@js:const held = []; for (;;) held.push('x'.repeat(1 << 20) + held.length);"_qs, "内存超过",
         "脚本运行超过 0.3 秒"},
        {"-huge", u"@js:return Array(1e9)"_qs, "内存超过"},
        {"-sleeps", u"@js:await tools.sleep(100000); return ''"_qs, "包括等待"},
        {"-polls",
         uR"(@js:for (;;) { try { await tools.http.get(")"_qs + hostile.url(u"/loop"_qs) +
             uR"(") } catch (e) {} await tools.sleep(1) })"_qs,
         "包括等待"},
        {"-joins", u"@js:return Array(2 ** 27).join('')"_qs, "脚本运行超过 0.3 秒"},
    };
    std::vector<SiteRule> rules;
    for (const auto& rule : bad) {
        // A copy of a working rule in which only the request address is replaced, so a failure can
        // be put down to that address or script alone.
        SiteRule broken = ruleOf(site, "sample-novel", QString::fromUtf8(rule.suffix));
        broken.searchRule->requestUrl = rule.requestUrl;
        rules.push_back(std::move(broken));
    }
    // The two good rules join eleven bad ones, thirteen in all for three slots. They can answer
    // only if the bad rules give their slots back.
    rules.push_back(ruleOf(site, "sample-novel"));
    rules.push_back(ruleOf(site, "sample-novel-api"));
    store(std::move(rules));
    setOptions({.type = SearchSiteRuleType::novel});

    GlobalSearchController controller;
    // The second round repeats the search with the same controller, to show that the first left
    // the engine and the pool usable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        runTask(controller.search(book(2).title));
        EXPECT_EQ(controller.progress(), 1.0);
        EXPECT_EQ(controller.successCount(), 2);
        EXPECT_EQ(controller.failureCount(), int(std::size(bad)));
        QStringList found = sitesOf(controller.filteredResults());
        found.sort();
        EXPECT_EQ(found, texts({"sample-novel", "sample-novel-api"}));
        for (const auto& rule : bad) {
            const auto failure = std::find_if(
                controller.failures().begin(), controller.failures().end(),
                [&](const SearchFailure& f) { return f.siteName.endsWith(QString::fromUtf8(rule.suffix)); });
            // Must stop the test when nothing is found, as the iterator is dereferenced next.
            ASSERT_NE(failure, controller.failures().end()) << rule.suffix;
            EXPECT_TRUE(failure->message.contains(QString::fromUtf8(rule.message)) ||
                        (rule.orMessage && failure->message.contains(QString::fromUtf8(rule.orMessage))))
                << rule.suffix << ": " << failure->message.toStdString();
        }
        // The limit is 1.5 GiB. The value is a peak and never falls, so it covers everything the
        // process has done so far, earlier tests included.
        EXPECT_LT(peakResident(), qint64(1536) << 20);
    }
    KorviJsEngine::setLimits(saved);
}

// Stopping a search, or starting another, gives up its rules still at work and their slots at once; a rule
// past its operation bound fails with its message and gives its slot back too.
TEST_F(GlobalSearchTest, StoppedAndOverrunRulesGiveTheirSlotsBack) {
    // Three hanging rules match the three slots exactly, so zero free slots means that all of them
    // are at work.
    SampleSite& site = startSite();
    std::vector<SiteRule> hanging;
    for (int i = 0; i < 3; ++i) {
        SiteRule rule = ruleOf(site, "sample-novel", QStringLiteral("-hangs%1").arg(i));
        // Sleeps for a second without computing, so the rule holds its slot while it waits.
        rule.searchRule->requestUrl = u"@js:await tools.sleep(1000); return ''"_qs;
        hanging.push_back(std::move(rule));
    }
    // The hanging rules, or in their place the good one.
    const auto enable = [&](bool hangs) {
        // Works on a copy, so the hanging list stays as built. All four rules are stored each
        // time, which switches one side on and the other off in a single step.
        std::vector<SiteRule> rules = hanging;
        for (SiteRule& rule : rules) rule.enable = hangs;
        SiteRule good = ruleOf(site, "sample-novel");
        good.enable = !hangs;
        rules.push_back(std::move(good));
        store(std::move(rules));
    };
    enable(true);
    setOptions({.type = SearchSiteRuleType::novel});
    GlobalSearchController controller;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        launch(controller.search(book(2).title));
        // The search has to be truly under way before it is stopped or replaced; otherwise there
        // would be no slots to give back.
        ASSERT_TRUE(waitUntil([] { return GlobalSearchController::searchPool().freeSlots() == 0; }));
        if (attempt == 0) controller.stop();
        // The second time, a new search replaces the one at work.
        enable(false);
        // Launched and not awaited, so the slot count can be watched while the replaced search is
        // being given up.
        if (attempt == 1) launch(controller.search(book(2).title));
        EXPECT_TRUE(waitUntil([] { return GlobalSearchController::searchPool().freeSlots() == 3; }, 2000));
        // A complete search afterwards must show the good rule's hits and nothing of the abandoned
        // ones.
        runTask(controller.search(book(2).title));
        EXPECT_EQ(sitesOf(controller.filteredResults()), texts({"sample-novel"}));
        // Brings the hanging rules back for the next attempt and, after the last one, for the
        // bound test below.
        enable(true);
    }

    // 300 ms is less than the second each rule sleeps, so all three overrun.
    OperationControl::setBound(std::chrono::milliseconds(300));
    runTask(controller.search(book(2).title));
    // The bound is global. It is lifted before the first assertion, so a failed check cannot leave
    // it in force for other tests.
    OperationControl::setBound(std::nullopt);
    ASSERT_EQ(controller.failures().size(), 3u);
    for (const SearchFailure& failure : controller.failures())
        EXPECT_TRUE(failure.message.contains(u"规则操作超过 0.3 秒"_qs)) << failure.message.toStdString();
    // Read without a wait: when the search has ended, the slots must be back already.
    EXPECT_EQ(GlobalSearchController::searchPool().freeSlots(), 3);
}

// Runs two searches that overlap on one controller, the first slow and the second fast, then stops
// a third in mid-flight. In each case the older search's task must still end, though its answers
// are dropped.
TEST_F(GlobalSearchTest, ALateAnswerOfAnEarlierSearchNeverShowsInALaterOne) {
    SampleSite& site = startSite();
    // The first search's answers are due after 400 ms. The second starts after 150 ms, so they
    // arrive while or after it runs.
    site.setDelayMs(400);
    storeNovels(site);
    GlobalSearchController controller;
    bool firstDone = false;
    // The keyword is passed by value and so lives in the coroutine's frame for as long as the
    // search runs.
    launch([](GlobalSearchController* c, QString keyword, bool* done) -> Task<> {
        co_await c->search(keyword);
        *done = true;
    }(&controller, book(1).title, &firstDone));
    waitUntil([] { return false; }, 150);  // the first search's requests are on their way
    site.setDelayMs(0);
    runTask(controller.search(book(2).title));
    // Being replaced must not leave the first caller waiting for ever.
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    // Gives stragglers another 100 ms to arrive before the results are examined.
    waitUntil([] { return false; }, 100);
    // The unfiltered results are checked, so a late hit could not be hidden by the match mode.
    const QStringList names = namesOf(controller.searchResults());
    EXPECT_TRUE(names.contains(book(2).title));
    EXPECT_FALSE(names.contains(book(1).title));
    // Two rules, each counted once: outcomes of the first search must not be added to those of the
    // second.
    EXPECT_EQ(controller.successCount() + controller.failureCount(), 2);
    EXPECT_EQ(controller.progress(), 1.0);

    // Stopping drops what is in flight, and queued rules send nothing.
    site.setDelayMs(300);
    bool thirdDone = false;
    launch([](GlobalSearchController* c, QString keyword, bool* done) -> Task<> {
        co_await c->search(keyword);
        *done = true;
    }(&controller, book(3).title, &thirdDone));
    waitUntil([] { return false; }, 100);
    controller.stop();
    EXPECT_FALSE(controller.showSearchList());
    // A stopped search has to end for its caller as well, not just vanish from the page.
    ASSERT_TRUE(waitUntil([&] { return thirdDone; }));
    EXPECT_TRUE(controller.searchResults().empty());
    // Neither successes nor failures remain, so rules given up by stop() are not reported as
    // failed.
    EXPECT_EQ(controller.successCount() + controller.failureCount(), 0);
}

// Deletes the controller while its own search coroutine is suspended. When the requests end, the
// coroutine must notice that its object is gone before it uses any member.
TEST_F(GlobalSearchTest, ClosingThePageInMidRequestDropsTheAnswersSafely) {
    SampleSite& site = startSite();
    site.setDelayMs(300);
    std::vector<SiteRule> rules;
    for (int i = 0; i < 5; ++i) rules.push_back(ruleOf(site, "sample-novel-api", QStringLiteral("-%1").arg(i)));
    store(rules);
    // Created on the heap so that the test can decide the moment of destruction.
    auto* controller = new GlobalSearchController;
    QPointer<GlobalSearchController> alive(controller);
    launch(controller->search(book(2).title));
    // 100 ms of the 300 ms delay: the requests are out and none has been answered.
    waitUntil([] { return false; }, 100);
    delete controller;
    // Three requests were in flight and two waited for a slot: all end without touching the controller.
    EXPECT_TRUE(waitUntil([] { return GlobalSearchController::searchPool().freeSlots() == 3; }));
    EXPECT_FALSE(alive);
}

TEST_F(GlobalSearchTest, ARuleImportedAfterTheTabOpenedTakesPart) {
    SampleSite& site = startSite();
    GlobalSearchController controller;
    // Starts at -1, so a signal that reports zero rules can be told from no signal at all.
    int counted = -1;
    QObject::connect(&controller, &GlobalSearchController::usableRulesChanged,
                     [&] { counted = controller.usableRuleCount(); });
    // Searching without any rule must return normally, with progress at 0.0 and not at 1.0, since
    // no rule has finished.
    runTask(controller.search(book(2).title));
    EXPECT_TRUE(controller.selectedRules().empty());
    EXPECT_EQ(controller.progress(), 0.0);

    store({ruleOf(site, "sample-novel-api")});
    // Storing a rule is enough to make the open controller count again; nobody asks it to.
    EXPECT_TRUE(waitUntil([&] { return counted == 1; }));
    runTask(controller.search(book(2).title));
    EXPECT_EQ(sitesOf(controller.filteredResults()), texts({"sample-novel-api"}));
}

// Searches stored favourites instead of sites. A hit needs a matching name and a rule to open it
// with: the stored rule of its site or, for a local book, one made for it. The expected order is
// by creation time, oldest first.
TEST_F(GlobalSearchTest, TheLocalScopeSearchesTheFavouritesLocalBooksIncluded) {
    SampleSite& site = startSite();
    store({ruleOf(site, "sample-novel"), ruleOf(site, "sample-comic")});
    const auto favourite = [](const char* name, const char* siteId, std::int64_t siteType, std::int64_t created) {
        SearchItem work = SearchItem::create({.siteName = QStringLiteral("某站"),
                                              .siteId = QString::fromUtf8(siteId),
                                              .name = QString::fromUtf8(name),
                                              .url = QStringLiteral("/w/") + QString::fromUtf8(name),
                                              .siteType = siteType});
        // Set by hand before storing, so the order does not depend on how fast the favourites are
        // written.
        work.createTime = created;
        runTask(FavoriteManage::update(work));
    };
    // Stored newest first, 30, 20, 10, while the hits are expected as 10, 20, 30; order of
    // insertion would therefore fail.
    favourite("青云之书", "sample-novel", SiteType::novel, 30);
    favourite("青云画集", "sample-comic", SiteType::comic, 20);
    favourite("青云本地", "localBook", SiteType::novel, 10);
    favourite("青云旧站", "gone-rule", SiteType::novel, 5);  // its rule was deleted: not openable, not shown
    // Has a usable rule but not the keyword, so it tests the match and not the rule lookup.
    favourite("别的书", "sample-novel", SiteType::novel, 1);

    setOptions({.scope = SearchScope::locale});
    GlobalSearchController controller;
    runTask(controller.search(QStringLiteral("青云")));
    EXPECT_EQ(controller.progress(), 1.0);
    EXPECT_EQ(namesOf(controller.filteredResults()), texts({"青云本地", "青云画集", "青云之书"}));
    // No rule with the id "localBook" was stored, so the name and the site type come from the rule
    // supplied for local books.
    EXPECT_EQ(controller.filteredResults()[0].siteRule->siteName, QStringLiteral("本地书籍"));
    EXPECT_EQ(controller.filteredResults()[0].siteRule->siteType, SiteType::novel);
    EXPECT_EQ(controller.filteredResults()[1].siteRule->siteId, QStringLiteral("sample-comic"));

    // The type option applies to the local scope too: the comic favourite drops out and the others
    // keep their order.
    setOptions({.type = SearchSiteRuleType::novel, .scope = SearchScope::locale});
    runTask(controller.search(QStringLiteral("青云")));
    EXPECT_EQ(namesOf(controller.filteredResults()), texts({"青云本地", "青云之书"}));
}

// Changing the options must re-filter the hits already at hand without another search.
TEST_F(GlobalSearchTest, TheMatchModeFiltersTheHitsAgainWhenTheOptionsClose) {
    SampleSite& site = startSite();
    store({ruleOf(site, "sample-novel-api")});
    GlobalSearchController controller;
    const QString author = book(2).author;
    runTask(controller.search(author));
    // Taken before the options change, as the measure for the step with the empty box.
    const size_t all = controller.filteredResults().size();
    ASSERT_GT(all, 0u);
    // Only stores the options; the controller takes them over when applySearchOption is called.
    setOptions({.filter = SearchOption::accurate, .display = DisplayType::grid4});
    controller.applySearchOption(QString());  // an empty box leaves the hits as they are, but takes the layout
    EXPECT_EQ(controller.filteredResults().size(), all);
    EXPECT_EQ(controller.displayType(), DisplayType::grid4);
    // The accurate mode looks at the title alone, so hits that were found through their author
    // stay only if the title contains that name too.
    controller.applySearchOption(author);
    for (const SearchResultItem& hit : controller.filteredResults())
        EXPECT_TRUE(hit.searchItem->name->contains(author));
    // The list has to shrink together with the hits, or its rows would point at the wrong ones.
    EXPECT_EQ(controller.model()->rowCount(), int(controller.filteredResults().size()));
}

// Checks the pure functions without sites or a store. The table fixes the match modes: accurate
// wants the keyword within the title, and normal also accepts a complete author name. Thus "云志"
// passes as part of the title, while "萧" fails as only part of an author. An empty keyword passes
// the accurate mode as well.
TEST(GlobalSearchRules, MatchModesFiltersAndTheRuleOrder) {
    SearchItem work;
    work.name = QStringLiteral("青云志");
    work.author = QStringList{QStringLiteral("萧鼎"), QStringLiteral("佚名")};
    const struct {
        SearchOption mode;
        const char* keyword;
        bool passes;
    } cases[] = {
        {SearchOption::none, "无关", true},      {SearchOption::accurate, "青云", true},
        {SearchOption::accurate, "萧鼎", false}, {SearchOption::normal, "萧鼎", true},
        {SearchOption::normal, "萧", false},     {SearchOption::normal, "云志", true},
        {SearchOption::accurate, "", true},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GlobalSearch::passes(row.mode, work, QString::fromUtf8(row.keyword)), row.passes) << row.keyword;
    // A work with neither name nor author must simply not match.
    EXPECT_FALSE(GlobalSearch::passes(SearchOption::normal, SearchItem{}, QStringLiteral("x")));

    SiteRule plain = SiteRule::create({.siteId = QStringLiteral("a")});
    plain.searchRule = SearchRule{};
    // With no extra keys, or only blanks in them as below, the statement is a harmless expression
    // in place of an assignment.
    EXPECT_EQ(GlobalSearch::filterStatement(plain), QStringLiteral("1+1"));
    plain.searchRule->moreKeys = QStringLiteral("  ");
    EXPECT_EQ(GlobalSearch::filterStatement(plain), QStringLiteral("1+1"));
    plain.searchRule->moreKeys =
        QStringLiteral(R"({"requestFilters":[{"key":"sort","items":[{"title":"热门","value":"hot"},)"
                       R"({"title":"最新","value":"new"}]}]})");
    // Each filter starts with its first item: "sort" gets "hot" and not "new".
    EXPECT_EQ(GlobalSearch::filterStatement(plain), QStringLiteral(R"(params.filters = {"sort":"hot"};)"));
    // The call that needs the user sits in the list rule, so the check must look beyond the
    // request address.
    plain.searchRule->list = QStringLiteral("@js:getVerificationCode('x')");
    EXPECT_TRUE(GlobalSearch::needsInteraction(plain));

    // Builds a rule from just the fields that decide selection and order.
    const auto made = [](const char* id, std::int64_t type, std::optional<bool> enable, std::int64_t level,
                         std::optional<std::int64_t> top, std::int64_t created) {
        SiteRule rule = SiteRule::create({.siteId = QString::fromUtf8(id)});
        rule.siteType = type;
        rule.enable = enable;
        rule.level = level;
        rule.topTime = top;
        rule.createTime = created;
        return rule;
    };
    // "off" has the highest level and pin time, so it would lead if its enable flag were ignored.
    // "old" has no flag and still counts as enabled.
    const std::vector<SiteRule> rules{
        made("old", SiteType::novel, std::nullopt, 1, std::nullopt, 1),
        made("off", SiteType::novel, false, 9, 9, 1),
        made("new", SiteType::novel, true, 1, std::nullopt, 2),
        made("high", SiteType::novel, true, 5, {}, 3),
        made("pinned", SiteType::comic, true, 0, 4, 4),
    };
    const auto ids = [](const std::vector<SiteRule>& chosen) {
        QStringList out;
        for (const SiteRule& rule : chosen) out << *rule.siteId;
        return out;
    };
    // A pinned rule comes first even at level 0, then the higher level wins, so "high" with 5
    // precedes the two with 1. Between those the earlier creation time decides: "old" with 1
    // before "new" with 2.
    EXPECT_EQ(ids(GlobalSearch::selectRules(rules, SearchSiteRuleType::all)), texts({"pinned", "high", "old", "new"}));
    EXPECT_EQ(ids(GlobalSearch::selectRules(rules, SearchSiteRuleType::novel)), texts({"high", "old", "new"}));
    EXPECT_EQ(ids(GlobalSearch::selectRules(rules, SearchSiteRuleType::manga)), texts({"pinned"}));
    EXPECT_TRUE(GlobalSearch::selectRules(rules, SearchSiteRuleType::rss).empty());
}
