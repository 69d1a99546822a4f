// The rule store of the rule pages, with rules made to order and the toasts they show.
#pragma once
#include "exchange/rule_store_fixture.h"
#include "http/http_settings.h"
#include "support/run_task.h"
#include "support/toast_spy.h"

class RulePages : public RuleStore {
protected:
    RulePages() { Http::setSettings({}); }  // no proxy that an earlier test left behind

    struct Made {
        const char* name;
        std::int64_t siteType = SiteType::novel;
        std::optional<bool> enable = std::nullopt;
        std::int64_t level = 0;
        std::optional<std::int64_t> topTime = std::nullopt;
        std::int64_t createTime = 1;
    };
    static SiteRule make(const Made& made) {
        SiteRule built = rule((std::string("id-") + made.name).c_str(), made.name);
        built.host = QStringLiteral("https://") + QString::fromUtf8(made.name) + QStringLiteral(".org");
        built.createTime = made.createTime;
        built.level = made.level;
        built.siteType = made.siteType;
        built.topTime = made.topTime;
        built.enable = made.enable;
        return built;
    }
    static void put(std::vector<SiteRule> rules) { runTask(SiteRuleManage::updateAll(std::move(rules))); }

    ToastSpy toasts;
};
