/*
 * Each service of the base host fails with HostUnavailable, and one process-wide slot holds the
 * host that current() returns, so a caller meets an error and not a null host until install() puts
 * another one in.
 */
#include "api/rule_host.h"

#include <nlohmann/json.hpp>

namespace {
std::unique_ptr<RuleHost>& slot() {
    static std::unique_ptr<RuleHost> host = std::make_unique<RuleHost>();
    return host;
}
[[noreturn]] void unavailable(const char* what) { throw HostUnavailable(std::string(what) + "尚未就绪"); }
}  // namespace

Task<HostResponse> RuleHost::httpRequest(SiteRule, Json) {
    unavailable("网络请求");
    // Not reached, but co_return makes this a coroutine, so the throw happens in the task's body
    // and not in a plain call.
    co_return HostResponse{};
}
Task<Json> RuleHost::verificationCode(SiteRule, QString, QString) {
    unavailable("验证码窗口");
    co_return Json();
}
Task<Json> RuleHost::browser(SiteRule, QString, QString) {
    unavailable("浏览器窗口");
    co_return Json();
}
Task<QString> RuleHost::serveText(QString, QString) {
    unavailable("本地文本服务");
    co_return QString();
}

RuleHost& RuleHost::current() { return *slot(); }

std::unique_ptr<RuleHost> RuleHost::install(std::unique_ptr<RuleHost> host) {
    // A null host puts the failing base host back, so the slot is never empty.
    return std::exchange(slot(), host ? std::move(host) : std::make_unique<RuleHost>());
}
