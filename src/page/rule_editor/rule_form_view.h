// One form of the site-rule editor, built from its rows of the field table over the editor's working copy.
#pragma once
#include "page/rule_editor/rule_form.h"

#include <QScrollArea>
#include <functional>
#include <vector>

class EditSiteTabController;

class RuleFormView : public QScrollArea {
    Q_OBJECT
public:
    RuleFormView(EditSiteTabController* controller, std::vector<RuleForm::Row> rows, QWidget* parent = nullptr);

    // Shows the working copy's values again: previews, switches, choices and which rows show.
    void refresh();

private:
    QWidget* build(const RuleForm::Row& row);

    EditSiteTabController* _controller;
    std::vector<RuleForm::Row> _rows;
    std::vector<std::function<void()>> _refreshers;
};
