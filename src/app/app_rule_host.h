// The rule engine's services that the running program provides: requests and served texts from the engine,
// and the captcha and browser dialogs that scripts open over the current page.
#pragma once
#include "api/api_rule_host.h"

class AppRuleHost : public ApiRuleHost {
public:
    // The typed code, or {"responseHeaders", "statusCode", "code"} for a fetched picture.
    Task<Json> verificationCode(SiteRule site, QString image, QString title) override;
    // The cookie text of the start address once the user presses "完成".
    Task<Json> browser(SiteRule site, QString url, QString code) override;
};
