// The state of the discover tab: the enabled rules that match the search text and the type filter, in
// rule-list order, each with its letter avatar, and the list or grid layout.
#pragma once
#include "model/site_rule.h"
#include "widget/rule_leading.h"

#include <QAbstractListModel>
#include <QHash>
#include <optional>
#include <vector>

class DiscoverListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, HostRole, IconRole, LeadingRole };

    explicit DiscoverListModel(QObject* parent = nullptr);
    ~DiscoverListModel() override;

    // Reads the stored layout and watches the rule store from now on.
    void init();
    bool isLoading() const { return _loading; }

    void getRulesByName(std::optional<QString> text);
    const std::optional<QString>& searchText() const { return _searchText; }
    // -1: every site type; not stored.
    void select(int siteType);
    int selectType() const { return _selectType; }
    // 0 list, 1 grid; the choice is stored.
    void toggleDisplayType();
    int displayType() const { return _displayType; }

    const std::vector<SiteRule>& showRules() const { return _showRules; }
    RuleLeading leadingOf(const SiteRule& rule) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    void rulesChanged();
    void loadingChanged(bool loading);
    void selectTypeChanged(int siteType);
    void displayTypeChanged(int displayType);

private:
    void sortItems();

    bool _loading = true;
    std::vector<SiteRule> _rules;
    std::vector<SiteRule> _showRules;
    std::optional<QString> _searchText;
    int _selectType = -1;
    int _displayType = 0;
    QHash<QString, RuleLeading> _leadings;  // by siteId; "" for a rule without one
    QMetaObject::Connection _subscription;
};

Q_DECLARE_METATYPE(RuleLeading)
