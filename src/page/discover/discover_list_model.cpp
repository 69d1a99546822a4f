/*
 * Feeds a view with the enabled site rules that match a search text and a site type. It works in
 * two stages: getRulesByName queries the store into _rules, then sortItems orders them and copies
 * those of the chosen type into _showRules, the rows the view sees. The watch set up by init
 * repeats both stages with the last search text, while select repeats only the second.
 */
#include "page/discover/discover_list_model.h"

#include "database/app_data_unique_mange.h"
#include "database/site_rule_manage.h"

namespace {
QString keyOf(const SiteRule& rule) { return rule.siteId.value_or(QString()); }
}  // namespace

DiscoverListModel::DiscoverListModel(QObject* parent) : QAbstractListModel(parent) {}

DiscoverListModel::~DiscoverListModel() { QObject::disconnect(_subscription); }

void DiscoverListModel::init() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    _displayType = record ? int(record->discoverDisplayType.value_or(0)) : 0;
    // -1 stands for every site type and is the default when nothing is recorded.
    _selectType = record ? int(record->discoverSelectType.value_or(-1)) : -1;
    // Drops the watch of an earlier init; otherwise one store change would run the query twice.
    QObject::disconnect(_subscription);
    if (Store::Collection<SiteRule>* rules = SiteRuleManage::collection())
        _subscription = rules->watch(this, [this] { getRulesByName(_searchText); }, true);
    _loading = false;
    Q_EMIT loadingChanged(false);
    Q_EMIT rulesChanged();
}

void DiscoverListModel::getRulesByName(std::optional<QString> text) {
    // The text is kept for the watch, which passes _searchText itself; taking the parameter by
    // value makes that harmless.
    _searchText = std::move(text);
    Store::Collection<SiteRule>* store = SiteRuleManage::collection();
    std::vector<SiteRule> found;
    if (store) {
        using namespace SiteRuleQueryFilter;
        const QString needle = _searchText.value_or(QString());
        // A text of spaces alone counts as no search and gives all rules.
        found = !needle.trimmed().isEmpty()
                    ? store->where(siteNameContains(needle) || hostContains(needle) || descContains(needle))
                    : store->all();
    }
    _rules.clear();
    for (SiteRule& rule : found)
        if (rule.enable.value_or(true)) _rules.push_back(std::move(rule));
    sortItems();
}

void DiscoverListModel::sortItems() {
    sortRuleList(_rules);
    std::vector<SiteRule> shown;
    for (const SiteRule& rule : _rules) {
        if (_selectType != -1 && rule.siteType != _selectType) continue;
        // Worked out once for each key and reused by later passes.
        if (!_leadings.contains(keyOf(rule))) _leadings.insert(keyOf(rule), RuleLeading::defaultRuleLeading(rule));
        shown.push_back(rule);
    }
    // The new rows are complete before the reset starts, so only the swap happens inside it.
    // _rules keeps the other types, which lets select change the type without a new query.
    beginResetModel();
    _showRules = std::move(shown);
    endResetModel();
    Q_EMIT rulesChanged();
}

void DiscoverListModel::select(int siteType) {
    _selectType = siteType;
    sortItems();
    Q_EMIT selectTypeChanged(siteType);
}

void DiscoverListModel::toggleDisplayType() {
    _displayType = _displayType == 0 ? 1 : 0;
    // The display type is handed on to be recorded, while select keeps its type in this model
    // only.
    AppDataUniqueMange::setDiscoverDisplayType(_displayType);
    Q_EMIT displayTypeChanged(_displayType);
}

RuleLeading DiscoverListModel::leadingOf(const SiteRule& rule) const {
    const auto found = _leadings.constFind(keyOf(rule));
    // A const lookup cannot fill the cache, so a missing entry is worked out for this call alone.
    return found != _leadings.constEnd() ? *found : RuleLeading::defaultRuleLeading(rule);
}

int DiscoverListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(_showRules.size());
}

QVariant DiscoverListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SiteRule& rule = _showRules[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole: return rule.siteName.value_or(QString());
        case HostRole: return rule.host.value_or(QString());
        case IconRole: return rule.icon.value_or(QString());
        case LeadingRole: return QVariant::fromValue(leadingOf(rule));
        default: return {};
    }
}
