// The site login page: the site's login address in a web view; "完成" hands its cookies back.
#pragma once
#include "model/site_rule.h"
#include "widget/navigator.h"

class LoginMobileController;
class QPushButton;
class WebPageView;

// The route "/login" with the argument "siteRule"; its result is the cookie text of the login address.
class LoginMobilePage : public Page {
    Q_OBJECT
public:
    explicit LoginMobilePage(SiteRule siteRule, QWidget* parent = nullptr);

    // It closes through "完成", so that its caller receives a text; once collecting the cookies has failed
    // twice, back and Esc close it too, and the caller receives nothing.
    bool canGoBack() override { return _failures >= 2; }

    LoginMobileController* controller() const { return _controller; }
    void finish();  // what "完成" does

private:
    Task<> returnCookies();

    LoginMobileController* _controller;
    WebPageView* _web;
    QPushButton* _done;
    int _failures = 0;
};
