// The rule debugger "/manageSite/editSite/debug": the step's parameters, the response, the parse result and
// the protocol, one pane at a time, with "log" and "请求" on the app bar.
#pragma once
#include "model/debug_params.h"
#include "model/site_rule.h"
#include "widget/navigator.h"

class CodeEditor;
class DebugSiteRuleModel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SegmentBar;

class DebugSiteRulePage : public Page {
    Q_OBJECT
public:
    DebugSiteRulePage(SiteRule siteRule, int type, DebugParams params, QWidget* parent = nullptr);

    DebugSiteRuleModel* controller() const { return _controller; }
    SegmentBar* segments() const { return _segments; }
    QPushButton* requestButton() const { return _request; }
    CodeEditor* paramEditor() const { return _param; }
    CodeEditor* responseEditor() const { return _response; }
    CodeEditor* resultEditor() const { return _result; }
    QPlainTextEdit* protocolView() const { return _protocol; }
    QStackedWidget* panes() const { return _panes; }

private:
    void showPanes();

    DebugSiteRuleModel* _controller;
    SegmentBar* _segments;
    QPushButton* _request;
    QStackedWidget* _panes;
    CodeEditor* _param;
    CodeEditor* _response;
    CodeEditor* _result;
    QPlainTextEdit* _protocol;
};
