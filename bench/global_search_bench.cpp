// global-search: 60 rules whose sites each answer after 100 ms, searched three at a time, against the 2 s that
// twenty rounds of 100 ms take. Each rule runs the whole road: request, JSON list, works, merged hits.
#include "api/script/js_engine_pool.h"
#include "bench_support.h"
#include "companion/rust_lib.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "http/http_client.h"
#include "page/search/global_search_controller.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <QApplication>
#include <thread>

namespace {

// Together with three searches at a time these give the bound: 60 / 3 = 20 rounds of 100 ms, or
// 2,000 ms.
constexpr int ruleCount = 60;
constexpr int answerMs = 100;

// The index makes each rule's siteId unique, so that storing 60 rules keeps 60, and it goes into
// the request path, from which the server reads it back. Only %1 is replaced here; $keyWord stays
// in the address as a placeholder for the search. The JSON paths must match the field names in the
// server's answer in main().
SiteRule rule(const LoopbackServer& server, int index) {
    SiteRule made = SiteRule::create({.siteName = QStringLiteral("站点%1").arg(index),
                                      .siteId = QStringLiteral("bench-%1").arg(index),
                                      .host = server.url(QString())});
    made.siteType = SiteType::novel;
    made.createTime = index;
    SearchRule search;
    search.requestUrl = QStringLiteral("/search/%1?q=$keyWord").arg(index);
    search.list = QStringLiteral("$.list[*]");
    search.title = QStringLiteral("$.name");
    search.author = QStringLiteral("$.author");
    search.detailUrl = QStringLiteral("$.url");
    made.searchRule = search;
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment is kept, so the benchmark can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runTask(RustLib::instance().init());
    ScratchFolders folders;
    DataBaseUtils::setDatabase(Store::Database::open(
        Folders::applicationSupport(), QStringLiteral("korviDB"),
        {Store::Database::registrar<SiteRule>(), Store::Database::registrar<FavoriteItem>(),
         Store::Database::registrar<SearchHistoryItem>(), Store::Database::registrar<AppDataUnique>()}));
    runTask(HttpClient::initcacheStore());
    runTask(AppDataUniqueMange::update(AppDataUnique::create()));

    LoopbackServer server;
    // A handler occupies its worker while it sleeps. Eight workers leave room for three requests
    // at once; with fewer than three, requests would queue in the server and the time measured
    // would be the server's own.
    server.routes().new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.routes().Get(R"(/search/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(answerMs));
        // The rule's number goes into the names and addresses of both works, so that hits of
        // different rules differ and aren't merged into one.
        const std::string n = request.matches[1];
        response.set_content(R"({"list":[{"name":"青云志)" + n + R"(","author":"作者)" + n + R"(","url":"/b/)" + n +
                                 R"("},{"name":"青云传)" + n + R"(","author":"作者","url":"/c/)" + n + R"("}]})",
                             "application/json");
    });
    server.start();
    std::vector<SiteRule> rules;
    for (int i = 0; i < ruleCount; ++i) rules.push_back(rule(server, i));
    runTask(SiteRuleManage::updateAll(rules));

    GlobalSearchController controller;
    runTask(controller.search(QStringLiteral("青云")), 60000);  // warms the engines and connections
    // Each rule answers with two works, so 60 rules must give 120 hits. Fewer would mean that a
    // rule failed or that hits were merged, and the time would then be for less work than
    // intended.
    if (controller.successCount() != ruleCount || controller.filteredResults().size() != 2 * ruleCount) {
        std::fprintf(stderr, "global-search: %d of %d rules answered, %zu hits\n", controller.successCount(), ruleCount,
                     controller.filteredResults().size());
        return 2;
    }
    const double measured = Bench::medianMs(3, [&] { runTask(controller.search(QStringLiteral("青云")), 60000); });
    // The 3 is the number of rules searched at once and has to follow the controller if that
    // changes. The division is done in double, so a rule count that isn't a multiple of 3 isn't
    // rounded down.
    constexpr double bound = double(ruleCount) / 3 * answerMs;
    // Up to 15 percent over the bound passes: 2,300 ms against 2,000.
    const int failed = Bench::report("global-search", measured / bound, 1.15, measured, bound);
    JsEnginePool::instance().closeAll();
    // The engines are closed and the server is stopped before the database is unset.
    server.stop();
    DataBaseUtils::setDatabase(nullptr);
    return failed;
}
