// Helpers of the script tests: a rule, synchronous evaluation, and a host whose services the tests choose.
#pragma once
#include "api/rule_host.h"
#include "api/script/js_engine.h"
#include "model/site_rule.h"

#include "support/run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

inline SiteRule testSite(const char* id = "site", const char* loadJs = nullptr) {
    SiteRule site;
    site.siteId = QString::fromUtf8(id);
    site.siteName = QStringLiteral("测试");
    site.host = QStringLiteral("https://example.test");
    if (loadJs) site.loadJs = QString::fromUtf8(loadJs);
    return site;
}

inline Json run(KorviJsEngine& engine, const char* code, bool anonymous = true, quint64 scope = 0) {
    return runTask(engine.evaluate(QString::fromUtf8(code), anonymous, scope));
}

inline Json run(const JsSession& session, const char* code, bool anonymous = true) {
    return runTask(session.evaluate(QString::fromUtf8(code), anonymous));
}

// The error text that an evaluation fails with; fails the test when it succeeds.
inline std::string failure(std::function<void()> work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// A rule host whose local text server hands out numbered addresses and whose requests echo their rule.
class FakeHost : public RuleHost {
public:
    Task<QString> serveText(QString content, QString extension) override {
        served << content;
        co_return QStringLiteral("http://localhost:1/%1.%2").arg(served.size()).arg(extension);
    }
    Task<HostResponse> httpRequest(SiteRule, Json urlRule) override {
        HostResponse response;
        response.body = QString::fromStdString(urlRule.dump());
        response.bytes = "ok";
        response.statusCode = 200;
        response.headers = {{QStringLiteral("content-type"), QStringLiteral("text/plain")}};
        co_return response;
    }

    QStringList served;
};

// Installs a FakeHost while it lives.
struct HostInstall {
    HostInstall() : host(new FakeHost) { RuleHost::install(std::unique_ptr<RuleHost>(host)); }
    ~HostInstall() { RuleHost::install(nullptr); }
    HostInstall(const HostInstall&) = delete;
    HostInstall& operator=(const HostInstall&) = delete;
    FakeHost* host;
};
