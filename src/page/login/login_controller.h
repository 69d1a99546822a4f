// The state of the site login page: the address to sign in at, the user agent, and whether a load runs.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <optional>

class LoginMobileController : public QObject {
    Q_OBJECT
public:
    explicit LoginMobileController(SiteRule siteRule, QObject* parent = nullptr);

    // Set-up: the login address made absolute against the host, the rule's user agent. A failure is
    // shown as a toast and the page stays preparing.
    void init();

    bool preparing() const { return _preparing; }
    bool settled() const { return _settled; }
    // The address first loaded; the cookies are read for it, not for where the user ended up.
    const QString& pageUrl() const { return _pageUrl; }
    // The rule's user agent; absent or empty leaves the web view its own.
    const std::optional<QString>& userAgent() const { return _userAgent; }

    // A load started (false) or stopped (true).
    void setSettled(bool settled);

    // The cookie text of the page address; the empty text when the cookies cannot be read.
    Task<QString> getCookies();

Q_SIGNALS:
    void preparingChanged(bool preparing);
    void settledChanged(bool settled);

private:
    SiteRule _siteRule;
    QString _pageUrl;
    std::optional<QString> _userAgent;
    bool _preparing = true;
    bool _settled = false;
};
