// The browser dialog of rule scripts: a web page over the window until the user presses "完成",
// which hands the start address's cookies back to the script.
#pragma once
#include "model/site_rule.h"
#include "widget/dialog.h"

#include <memory>

class WebViewDialogController;
class WebPageView;

class WebViewDialog : public Dialog {
    Q_OBJECT
public:
    // `jsCode` is kept for scripts that name it; the page runs none.
    WebViewDialog(QWidget* host, SiteRule siteRule, QString url, std::optional<QString> jsCode);
    ~WebViewDialog() override;

    // Opens the dialog over `host`'s window; completes with the cookie text, empty when there is none.
    static Task<QString> run(QWidget* host, SiteRule siteRule, QString url, std::optional<QString> jsCode);

    WebViewDialogController* controller() const { return _controller; }
    void finish();  // what "完成" does
    const std::shared_ptr<QString>& result() const { return _result; }

private:
    Task<> returnCookies();

    WebViewDialogController* _controller;
    std::optional<QString> _jsCode;
    WebPageView* _web;
    QPushButton* _done;
    std::shared_ptr<QString> _result = std::make_shared<QString>();
    int _failures = 0;
};
