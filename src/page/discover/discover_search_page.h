// The route "/discover": the categories of one site rule, a tab per discover rule, each a paged list of
// works with the tab's filters; the app bar searches the site and signs in to it.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <vector>

class DiscoverSearchController;
class QStackedWidget;
class QTabBar;
class ResultView;

class DiscoverSearchPage : public Page {
    Q_OBJECT
public:
    explicit DiscoverSearchPage(SiteRule siteRule, QWidget* parent = nullptr);

    DiscoverSearchController* controller() const { return _controller; }
    QTabBar* tabBar() const { return _tabs; }
    ResultView* resultView(int tabIndex) const;
    // What the person icon does: the login page, whose cookies the rule keeps.
    Task<> login();

private:
    DiscoverSearchController* _controller;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _pages = nullptr;
    std::vector<ResultView*> _views;
};
