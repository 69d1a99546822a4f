/*
 * Bridges rule scripts to the program: a script's request is built and sent by AnalyzeUrl for the
 * given site, and a text is handed to the local server, which start() must have brought up first.
 */
#include "api/api_rule_host.h"

#include "api/analyze_url.h"
#include "api/analyzer_http_server.h"

#include <nlohmann/json.hpp>

Task<HostResponse> ApiRuleHost::httpRequest(SiteRule site, Json urlRule) {
    const HttpResponse response = co_await AnalyzeUrl::urlRuleParser(std::move(urlRule), std::move(site));
    HostResponse out;
    out.body = AnalyzeUrl::decodeBody(response);
    out.bytes = response.body;
    out.statusCode = response.statusCode;
    out.headers = AnalyzeUrl::joinedHeaders(response.headers);
    co_return out;
}

Task<QString> ApiRuleHost::serveText(QString content, QString extension) {
    auto& server = AnalyzerHttpServer::instance();
    co_await server.start();
    // An empty string tells the caller that the server gave no address.
    co_return server.add(content, extension).value_or(QString());
}
