// A scratch library with the sample site's rules stored and the site running on loopback.
#pragma once
#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "http/http_settings.h"

#include "library.h"
#include "sample_site_suite.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The HTTP settings, the database handle and the engine pool are shared by the whole process, so
// the constructor resets what the tests rely on and the destructor undoes what a test may have
// changed.
class SampleLibrary : public SampleSiteSuite {
protected:
    SampleLibrary() {
        Http::setSettings({});
        // Members are built before this body runs, so the scratch folders and the toast spy are in
        // place when the database is initialised.
        DataBaseUtils::setDatabase(nullptr);
        runTask(DataBaseUtils::init());
        std::vector<SiteRule> rules;
        for (const QString& id : SampleSite::ruleIds()) rules.push_back(rule(id));
        runTask(SiteRuleManage::updateAll(rules));
    }
    // This body runs before the members are destroyed, so the engines and the database are let go
    // while the scratch folders still exist.
    ~SampleLibrary() override {
        site->setDown(false);
        site->setDelayMs(0);
        JsEnginePool::instance().closeAll();
        DataBaseUtils::setDatabase(nullptr);
    }

    static SiteRule rule(const QString& siteId) {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(site->rule(siteId))));
    }
    // The first hit of a search on one rule.
    static SearchItem found(const QString& siteId, const QString& keyword) {
        // Throws when there is no hit, so a test stops at the search and not later on an empty
        // item.
        const WorksResult result = runTask(APIFromRule(rule(siteId)).search(keyword, 1));
        if (!result.data || result.data->empty()) throw std::runtime_error("no hit");
        return result.data->front();
    }
    static std::shared_ptr<SearchItem> shared(SearchItem work) { return std::make_shared<SearchItem>(std::move(work)); }
    // Gives nothing both for a work that is no favorite and for a favorite without an item.
    static std::optional<SearchItem> stored(const SearchItem& work) {
        auto favorite = FavoriteManage::isFavorite(work);
        if (!favorite || !favorite->searchItem) return std::nullopt;
        return favorite->searchItem->copyWith();
    }

    ScratchFolders folders;
    ToastSpy toasts;
};
