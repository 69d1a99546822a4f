// A scratch rule store for the rule pages, installed as the process-wide database.
#pragma once
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "http/http_settings.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>

class RulePages : public ::testing::Test {
protected:
    RulePages() {
        DataBaseUtils::setDatabase(Store::Database::open(Folders::applicationSupport(), QStringLiteral("korviDB"),
                                                         {Store::Database::registrar<SiteRule>()}));
        Http::setSettings({});  // no proxy that an earlier test left behind
    }
    ~RulePages() override { DataBaseUtils::setDatabase(nullptr); }

    struct Made {
        const char* name;
        std::int64_t siteType = SiteType::novel;
        std::optional<bool> enable = std::nullopt;
        std::int64_t level = 0;
        std::optional<std::int64_t> topTime = std::nullopt;
        std::int64_t createTime = 1;
    };
    static SiteRule make(const Made& made) {
        SiteRule rule = SiteRule::create(
            {.siteName = QString::fromUtf8(made.name),
             .siteId = QStringLiteral("id-") + QString::fromUtf8(made.name),
             .createTime = made.createTime,
             .host = QStringLiteral("https://") + QString::fromUtf8(made.name) + QStringLiteral(".org"),
             .level = made.level,
             .siteType = made.siteType,
             .topTime = made.topTime});
        rule.enable = made.enable;
        return rule;
    }
    static void put(std::vector<SiteRule> rules) { runTask(SiteRuleManage::updateAll(std::move(rules))); }
    static std::vector<SiteRule> stored() { return SiteRuleManage::collection()->all(); }

    ScratchFolders folders;
    ToastSpy toasts;
};
