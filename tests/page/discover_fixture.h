// The real library store on scratch folders, the sample site, and a navigator that records the routes
// pushed, for the discover pages and their controller.
#pragma once
#include "api/script/js_engine_pool.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "http/http_client.h"
#include "http/http_settings.h"
#include "sample_site_suite.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "widget/navigator.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <nlohmann/json.hpp>

// Each test opens the store and makes its own navigator the main one, so a page that opens a route
// leaves the route's name and arguments in pushed and gets a plain label as the new page. The
// destructor takes this apart in order: navigator, script engines, waiting events, last writes,
// then the store.
class DiscoverPages : public SampleSiteSuite {
protected:
    DiscoverPages() {
        Http::setSettings({});
        // The site is a static member shared by the tests, so a delay or an outage set in one test
        // would carry over into the next.
        site->setDelayMs(0);
        site->setDown(false);
        runTask(DataBaseUtils::init());
        Navigator::setMain(&navigator);
        for (const char* name : {"/detail", "/novel", "/manga", "/login", "/discover", "/discover/searchOnSite"})
            navigator.addRoute(QString::fromLatin1(name), [this, name](const QVariantMap& arguments) {
                pushed.emplace_back(QString::fromLatin1(name), arguments);
                return new QLabel(QString::fromLatin1(name));
            });
        navigator.setRoot(new QWidget, QStringLiteral("/appinit"));
        navigator.resize(420, 800);
    }
    ~DiscoverPages() override {
        Navigator::setMain(nullptr);
        JsEnginePool::instance().closeAll();
        settleEvents();
        // This write changes nothing; waiting for it gives writes begun earlier their turn before
        // the store is dropped.
        runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
        DataBaseUtils::setDatabase(nullptr);
    }

    static SiteRule rule(const char* siteId) {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(site->rule(QString::fromUtf8(siteId)))));
    }
    static SiteRule stored(const SiteRule& rule) {
        return runTask(SiteRuleManage::findSiteRuleWithId(rule.siteId)).value_or(SiteRule());
    }

    // Declared first and so destroyed last: the folders are still there while the destructor body
    // closes the store.
    ScratchFolders folders;
    ToastSpy toasts;
    Navigator navigator;
    std::vector<std::pair<QString, QVariantMap>> pushed;
};
