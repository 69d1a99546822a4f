// The editor of one discover page, route "/manageSite/editSite/editDiscover": the page's list rule in the open
// rule editor's working copy, with the floating buttons that try it out.
#pragma once
#include "utils/task.h"
#include "widget/navigator.h"

#include <QPointer>

class EditSiteTabController;
class RuleFormView;

class EditDiscoverPage : public Page {
    Q_OBJECT
public:
    // `controller`: the open editor's; without one, or for a position it lacks, the page says so.
    EditDiscoverPage(EditSiteTabController* controller, int position, QWidget* parent = nullptr);

    RuleFormView* form() const { return _form; }
    // Sets "discoverIndex" for the debugger's run and takes it away once the debugger closed.
    Task<> testRequest();

private:
    QPointer<EditSiteTabController> _controller;
    int _position;
    RuleFormView* _form = nullptr;
};
