/*
 * Looks up, orders, writes and backs up site rules. Query conditions are small function objects
 * that own their values and can be combined before a collection applies them. Reads and remove()
 * tolerate a closed database, whereas the other writes and backup() go through
 * DataBaseUtils::require() and raise. A backup passes all rules through sourceObject(), which
 * needs backupKeys() to keep its object keys distinct; restore() ignores those keys and reads only
 * the values.
 */
#include "database/site_rule_manage.h"

#include "utils/stable_sort.h"

#include "database/data_base.h"
#include "database/store_writes.h"
#include "utils/background.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>
#include <set>

// Both operands are built up front, but for each rule the second test runs only if the first one
// passes. The operands are moved into the closure, so the result doesn't depend on their lifetime.
SiteRuleCondition operator&&(SiteRuleCondition a, SiteRuleCondition b) {
    return SiteRuleCondition([a = std::move(a), b = std::move(b)](const SiteRule& rule) { return a(rule) && b(rule); });
}

SiteRuleCondition operator||(SiteRuleCondition a, SiteRuleCondition b) {
    return SiteRuleCondition([a = std::move(a), b = std::move(b)](const SiteRule& rule) { return a(rule) || b(rule); });
}

SiteRuleCondition operator!(SiteRuleCondition a) {
    return SiteRuleCondition([a = std::move(a)](const SiteRule& rule) { return !a(rule); });
}

namespace {

// The value is captured by copy, so the condition may outlive the caller's string. An unset field
// equals no value, not even an empty text.
SiteRuleCondition equalTo(Text SiteRule::* field, const QString& value) {
    return SiteRuleCondition([field, value](const SiteRule& rule) { return rule.*field == value; });
}

// An unset field never matches, while an empty value matches every rule that has the field set.
SiteRuleCondition contains(Text SiteRule::* field, const QString& value) {
    return SiteRuleCondition([field, value](const SiteRule& rule) {
        return (rule.*field).has_value() && (rule.*field)->contains(value, Qt::CaseSensitive);
    });
}

// Keys of the backup object: the plain key where it is unique, else the first
// rule keeps it and later ones add "#2", "#3"... past every key in use.
std::vector<QString> backupKeys(const std::vector<SiteRule>& rules) {
    std::vector<QString> keys;
    keys.reserve(rules.size());
    // Name plus position can still collide: "A1" at position 1 and "A" at position 11 both give
    // "A11". The later one then becomes "A11#2".
    for (size_t i = 0; i < rules.size(); ++i)
        keys.push_back(rules[i].siteName.value_or(QStringLiteral("空")) + QString::number(i));
    // Holds all plain keys from the start, including those of rules further on, so a numbered key
    // can't take one that a later rule is entitled to.
    std::set<QString> used(keys.begin(), keys.end());
    std::set<QString> given;
    for (QString& key : keys) {
        if (given.insert(key).second) continue;
        QString unique;
        // The condition itself assigns the candidate, so the empty loop ends with the first free
        // key in `unique`.
        for (int n = 2; used.contains(unique = key + QLatin1Char('#') + QString::number(n)); ++n) {
        }
        // Reserved at once, so that a third rule with the same plain key moves on to "#3".
        used.insert(unique);
        given.insert(unique);
        key = unique;
    }
    return keys;
}

}  // namespace

namespace SiteRuleQueryFilter {
SiteRuleCondition siteIdEqualTo(const QString& value) { return equalTo(&SiteRule::siteId, value); }
SiteRuleCondition hostEqualTo(const QString& value) { return equalTo(&SiteRule::host, value); }
SiteRuleCondition siteNameEqualTo(const QString& value) { return equalTo(&SiteRule::siteName, value); }
SiteRuleCondition siteNameContains(const QString& value) { return contains(&SiteRule::siteName, value); }
SiteRuleCondition hostContains(const QString& value) { return contains(&SiteRule::host, value); }
SiteRuleCondition descContains(const QString& value) { return contains(&SiteRule::desc, value); }
}  // namespace SiteRuleQueryFilter

namespace SiteRuleQuerySortBy {
void sortByLevelDesc(std::vector<SiteRule>& rules) {
    // An unset level counts as 0 and therefore comes before negative levels.
    stableSort(rules, [](const SiteRule& a, const SiteRule& b) { return a.level.value_or(0) > b.level.value_or(0); });
}
}  // namespace SiteRuleQuerySortBy

// Each key decides only when the ones before it are equal: two unpinned rules both have 0 as pin
// time and go on to the level. Rules equal in all three give false both ways, as a sort comparison
// must.
bool ruleListBefore(const SiteRule& a, const SiteRule& b) {
    if (a.topTime.value_or(0) != b.topTime.value_or(0)) return a.topTime.value_or(0) > b.topTime.value_or(0);
    if (a.level.value_or(0) != b.level.value_or(0)) return a.level.value_or(0) > b.level.value_or(0);
    return a.createTime.value_or(0) < b.createTime.value_or(0);
}

void sortRuleList(std::vector<SiteRule>& rules) { stableSort(rules, ruleListBefore); }

Store::Collection<SiteRule>* SiteRuleManage::collection() {
    Store::Database* db = DataBaseUtils::db();
    return db ? &db->collection<SiteRule>() : nullptr;
}

Task<std::optional<SiteRule>> SiteRuleManage::findSiteRuleWithId(Text siteId) {
    auto* rules = collection();
    if (!rules || !siteId) co_return std::nullopt;
    // The index is chosen by its name as text, so the compiler won't notice if the field is
    // renamed.
    auto found = rules->whereIndexEquals("siteId", *siteId);
    if (found.empty()) co_return std::nullopt;
    co_return std::move(found.front());
}

Task<std::int64_t> SiteRuleManage::update(SiteRule rule) {
    co_return co_await DataBaseUtils::require().collection<SiteRule>().put(std::move(rule));
}

Task<std::vector<std::int64_t>> SiteRuleManage::updateAll(std::vector<SiteRule> rules) {
    co_return co_await DataBaseUtils::require().collection<SiteRule>().putAll(std::move(rules));
}

Task<> SiteRuleManage::remove(std::int64_t id) { return StoreWrites::removeIfOpen<SiteRule>(id); }

Task<> SiteRuleManage::clear() { co_await DataBaseUtils::require().collection<SiteRule>().clear(); }

// Builds a new rule on each call and doesn't touch the store, so it works without an open
// database.
SiteRule SiteRuleManage::getLocalRule(std::int64_t siteType) {
    return SiteRule::create({
        .siteName = QStringLiteral("本地书籍"),
        .siteId = QStringLiteral("localBook"),
        .siteType = siteType,
    });
}

Json SiteRuleManage::backup() { return sourceObject(DataBaseUtils::require().collection<SiteRule>().all()); }

Json SiteRuleManage::sourceObject(const std::vector<SiteRule>& rules) {
    const std::vector<QString> keys = backupKeys(rules);
    Json object = Json::object();
    // keys[i] belongs to rules[i], and assignment by key would overwrite an earlier rule if two
    // keys were equal.
    for (size_t i = 0; i < rules.size(); ++i) object[toStd(keys[i])] = rules[i].toJson();
    return object;
}

Task<std::int64_t> SiteRuleManage::restore(QByteArray bytes) {
    try {
        // The closure keeps its own QByteArray, because the view handed to the parser owns no
        // data.
        const Json parsed = co_await inBackground([bytes] { return JsonText::parse(QByteArrayView(bytes)); });
        if (!parsed.is_object()) {
            Utils::toast(QStringLiteral("恢复规则失败!格式不正确"));
            co_return -1;
        }
        std::vector<SiteRule> rules;
        rules.reserve(parsed.size());
        for (const Json& value : parsed) {  // keys are not looked at
            if (!value.is_object()) throw SiteRuleError("格式不正确");
            // Every rule is converted before the write below begins, so one that can't be read
            // leaves the store as it was.
            rules.push_back(SiteRule::fromJson(value));
        }
        const auto ids = co_await DataBaseUtils::require().collection<SiteRule>().putAll(std::move(rules));
        co_return std::int64_t(ids.size());
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("恢复规则失败!") + TaskErrors::describe(std::current_exception()));
        co_return -1;
    }
}
