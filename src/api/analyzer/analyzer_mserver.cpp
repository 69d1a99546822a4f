/*
 * Replaces an address that matches the step's expression by one from the local text server, passes
 * other addresses through, and returns either as the "url" of a single object in an array.
 */
#include "api/analyzer/analyzer_mserver.h"

#include "api/ecma_regex.h"
#include "api/rule_host.h"
#include "api/rule_value.h"

#include <nlohmann/json.hpp>

QString AnalyzerMServer::fixUrl(const QString& url, const QString& base) {
    const qsizetype at = base.indexOf(QStringLiteral("://"), 1);
    if (!base.isEmpty() && at > 0) return base.left(at + 1) + url;
    return QStringLiteral("http:") + url;
}

void AnalyzerMServer::parse(const Json& input) {
    _url = RuleValue::trimmed(RuleValue::textOf(input));
    const QString host = _site && _site->host ? *_site->host : QString();
    if (_url.startsWith(QStringLiteral("//")))
        _url = fixUrl(_url, host);
    else if (_url.startsWith(u'/'))
        _url = host + _url;
}

Task<Json> AnalyzerMServer::getStringList(QString rule) {
    if (_url.isEmpty()) co_return Json::array();
    const QStringList parts = rule.split(QStringLiteral("@@"));
    const QString extension = parts.size() > 1 ? parts[1] : QStringLiteral("m3u8");
    QString address = _url;
    if (EcmaRegex(parts[0]).find(_url)) address = co_await RuleHost::current().serveText(_url, extension);
    Json served = Json::object();
    served["url"] = address.toStdString();
    Json list = Json::array();
    list.push_back(std::move(served));
    co_return list;
}
