// The rule engine's services that the running program provides: for now the captcha and browser
// dialogs that scripts open over the current page. The others stay unavailable until they are wired.
#pragma once
#include "api/rule_host.h"

class AppRuleHost : public RuleHost {
public:
    // The typed code, or {"responseHeaders", "statusCode", "code"} for a fetched picture.
    Task<Json> verificationCode(SiteRule site, QString image, QString title) override;
    // The cookie text of the start address once the user presses "完成".
    Task<Json> browser(SiteRule site, QString url, QString code) override;
};
