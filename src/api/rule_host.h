// What the rule engine needs from the layers above it (the request builder, dialogs, the local text
// server); start-up installs the real ones, and until then each call fails.
#pragma once
#include "http/http_types.h"
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <utility>

// A service that start-up has not connected.
class HostUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HostResponse {
    QString body;  // decoded by the response's character set
    QByteArray bytes;
    int statusCode = 0;
    HeaderList headers;  // each name with its values joined
};

class RuleHost {
public:
    virtual ~RuleHost() = default;

    // A URL rule (address text or option object) sent as the request builder sends rule requests.
    virtual Task<HostResponse> httpRequest(SiteRule site, Json urlRule);
    // The captcha and browser dialogs; each completes with what its dialog returns.
    virtual Task<Json> verificationCode(SiteRule site, QString image, QString title);
    virtual Task<Json> browser(SiteRule site, QString url, QString code);
    // Serves a text from the local text server under a new address ending in "." + extension.
    virtual Task<QString> serveText(QString content, QString extension);

    static RuleHost& current();
    // Replaces the host; the returned one is what was installed before.
    static std::unique_ptr<RuleHost> install(std::unique_ptr<RuleHost> host);
};
