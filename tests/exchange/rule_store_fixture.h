// A scratch database holding the rule collection, installed as the process-wide one.
#pragma once
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

class RuleStore : public ::testing::Test {
protected:
    RuleStore() {
        DataBaseUtils::setDatabase(Store::Database::open(Folders::applicationSupport(), QStringLiteral("korviDB"),
                                                         {Store::Database::registrar<SiteRule>()}));
    }
    ~RuleStore() override { DataBaseUtils::setDatabase(nullptr); }

    static std::vector<SiteRule> stored() { return SiteRuleManage::collection()->all(); }

    static SiteRule rule(const char* siteId, const char* name, const char* password = nullptr) {
        const QString id = QString::fromUtf8(siteId);
        SiteRule made = SiteRule::create(
            {.siteName = QString::fromUtf8(name), .siteId = id, .host = QStringLiteral("https://") + id});
        if (password) made.passWord = QString::fromUtf8(password);
        return made;
    }

    // Constructed before the constructor body and destroyed after the destructor body, so the
    // database opens inside the scratch folders and is uninstalled before they go.
    ScratchFolders folders;
};
