// The state of the browser dialog that a rule script opens: its start address, user agent and loading.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <optional>

class WebViewDialogController : public QObject {
    Q_OBJECT
public:
    // Reads the rule's host and request headers.
    WebViewDialogController(SiteRule siteRule, QString url, QObject* parent = nullptr);

    // Set-up: the address made absolute against the host and the rule's user agent. A failure
    // is silent; preparing ends either way.
    void init();

    bool preparing() const { return _preparing; }
    bool loading() const { return _loading; }
    const QString& requestUrl() const { return _requestUrl; }
    const std::optional<QString>& userAgent() const { return _userAgent; }
    bool hasWebView() const { return _webView; }

    void onWebViewCreated();
    void onLoadStart();
    void onLoadStop();
    // The page asked to close its window: the dialog stays, reloading does nothing from now on.
    void onCloseRequested();
    // Asks the web view to reload while there is one.
    void reLoad();

    // The cookie text of the start address; the empty text when the cookies cannot be read.
    Task<QString> getCookies();

Q_SIGNALS:
    void preparingChanged(bool preparing);
    void loadingChanged(bool loading);
    void reloadRequested();

private:
    void setLoading(bool loading);

    SiteRule _siteRule;
    QString _url;
    QString _requestUrl;
    std::optional<QString> _userAgent;
    bool _preparing = true;
    bool _loading = true;
    bool _webView = false;
};
