// The rule import dialog "导入规则": the rules of a decoded rule file, each with a check box, and
// the choice of those to store.
#pragma once
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"
#include "widget/dialog.h"

#include <QAbstractListModel>
#include <vector>

class QListView;

class ImprotRuleDialogController : public QObject {
    Q_OBJECT
public:
    // Every value of the object becomes a rule, none selected. Throws RuleImport::FormatError
    // when the value is no object with rules.
    explicit ImprotRuleDialogController(const Json& value, QObject* parent = nullptr);

    const std::vector<SiteRule>& rules() const { return _rules; }
    bool isSelected(int row) const { return _selected.at(size_t(row)); }
    void toggle(int row);
    void selectAll();
    void selectReverse();

    // Stores the selected rules, in the dialog's order, in one write (a rule of a stored siteId
    // replaces it) and returns how many the committed write holds. Throws when the write fails.
    Task<int> improt();

Q_SIGNALS:
    void selectionChanged();

private:
    std::vector<SiteRule> _rules;
    std::vector<bool> _selected;
};

class ImprotRuleDialog : public Dialog {
    Q_OBJECT
public:
    // Opens the dialog over `host`'s window. A value without rules opens none: the toast "格式不对".
    static ImprotRuleDialog* open(QWidget* host, const Json& value);

    ImprotRuleDialogController* controller() const { return _controller; }
    QListView* list() const { return _list; }
    // "导入": stores, closes and tells how many; a failure keeps the dialog open.
    Task<> improt();

private:
    ImprotRuleDialog(QWidget* host, ImprotRuleDialogController* controller);

    ImprotRuleDialogController* _controller;
    QListView* _list;
    QPushButton* _import = nullptr;
};
