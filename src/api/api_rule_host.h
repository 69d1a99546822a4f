// The rule host of the running program: script requests through the URL-rule builder, texts through the
// local text server. The dialogs stay with the layers that own windows.
#pragma once
#include "api/rule_host.h"

class ApiRuleHost : public RuleHost {
public:
    Task<HostResponse> httpRequest(SiteRule site, Json urlRule) override;
    Task<QString> serveText(QString content, QString extension) override;
};
