// A scratch library with the sample site's rules stored under names of their own, for the search pages:
// several sample sites give several sites, any of which can be made slow or down.
#pragma once
#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "http/http_client.h"
#include "http/http_settings.h"
#include "library.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

inline QStringList texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

class SearchPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    SearchPages() {
        Http::setSettings({});
        DataBaseUtils::setDatabase(Store::Database::open(
            Folders::applicationSupport(), QStringLiteral("korviDB"),
            {Store::Database::registrar<SiteRule>(), Store::Database::registrar<FavoriteItem>(),
             Store::Database::registrar<HistoryItem>(), Store::Database::registrar<SearchHistoryItem>(),
             Store::Database::registrar<AppDataUnique>()}));
        runTask(HttpClient::initcacheStore());
        setOptions({});
    }
    ~SearchPages() override {
        // Requests still running finish before their site goes.
        waitUntil([] { return false; }, 50);
        JsEnginePool::instance().closeAll();
        sites.clear();
        DataBaseUtils::setDatabase(nullptr);
        AppDataUniqueMange::appDataUnique().reset();
    }

    struct Options {
        SearchSiteRuleType type = SearchSiteRuleType::all;
        SearchScope scope = SearchScope::online;
        SearchOption filter = SearchOption::none;
        DisplayType display = DisplayType::list;
    };
    static void setOptions(const Options& options) {
        AppDataUnique record = AppDataUniqueMange::appDataUnique().value_or(AppDataUnique::create());
        record.sourceType = std::int64_t(options.type);
        record.searchScope = std::int64_t(options.scope);
        record.searchFilter = std::int64_t(options.filter);
        record.searchDisplayType = std::int64_t(options.display);
        runTask(AppDataUniqueMange::update(record));
    }

    // A new sample site on its own port.
    SampleSite& startSite() {
        sites.push_back(std::make_unique<SampleSite>());
        sites.back()->start();
        return *sites.back();
    }
    // One of the site's rules, named apart from the same rule of another site by `suffix`.
    static SiteRule ruleOf(const SampleSite& site, const char* siteId, const QString& suffix = {}) {
        SiteRule rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QString::fromUtf8(siteId)))));
        rule.siteId = *rule.siteId + suffix;
        rule.siteName = *rule.siteName + suffix;
        return rule;
    }
    static void store(std::vector<SiteRule> rules) { runTask(SiteRuleManage::updateAll(std::move(rules))); }
    // Both novel rules of a site.
    void storeNovels(const SampleSite& site, const QString& suffix = {}) {
        store({ruleOf(site, "sample-novel", suffix), ruleOf(site, "sample-novel-api", suffix)});
    }

    static const Sample::Book& book(int id) { return Sample::library().books.at(size_t(id - 1)); }

    ScratchFolders folders;
    ToastSpy toasts;
    std::vector<std::unique_ptr<SampleSite>> sites;
};
