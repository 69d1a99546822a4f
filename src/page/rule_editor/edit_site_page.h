// The site-rule editor "编辑站点", route "/manageSite/editSite": seven tabs over the working copy of one rule,
// the floating buttons that try it out, the site login, and the question before leaving with unsaved changes.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <optional>

class AppBar;
class DiscoverTab;
class EditSiteTabController;
class FloatingButtons;
class QStackedWidget;
class QTabBar;
class RuleFormView;

class EditSitePage : public Page {
    Q_OBJECT
public:
    // `rule` none: a new rule.
    explicit EditSitePage(std::optional<SiteRule> rule, QWidget* parent = nullptr);

    EditSiteTabController* controller() const { return _controller; }
    QTabBar* tabs() const { return _tabs; }
    RuleFormView* form(int tab) const;
    DiscoverTab* discoverTab() const { return _discover; }

    // Saves; true once stored.
    Task<bool> save();
    // Leaving with unsaved changes asks "保存", "继续编辑" or "不保存" first.
    bool canGoBack() override;
    Task<> askToLeave();
    // Closing the window asks the same question.
    bool asksBeforeClosing() const override;
    Task<bool> confirmClose() override;

    // The floating buttons' actions.
    void testRequest();
    void testParse();
    void quickCategories();
    Task<> login();

private:
    void showFloating(int tab);
    // The question, and the save it may ask for: true when the page may go.
    Task<bool> askToSave();

    EditSiteTabController* _controller;
    QTabBar* _tabs;
    QStackedWidget* _bodies;
    DiscoverTab* _discover;
    FloatingButtons* _floating;
    bool _asking = false;
};

// "保存" on an app bar: stores the editor's working copy, after its checks, with their messages.
void addSaveButton(AppBar* bar, EditSiteTabController* controller);

// Opens the rule debugger on the working copy at a step; the editor's parameters go along uncopied.
void openRuleDebugger(EditSiteTabController* controller, int type);
