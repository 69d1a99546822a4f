// The store of site rules: lookups, writes, the backup entry rule.json and its restore.
#pragma once
#include "database/database.h"
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

// A condition on a stored rule; conditions join with &&, || and !, and serve
// the collection's where(), findFirst() and removeWhere().
class SiteRuleCondition {
public:
    explicit SiteRuleCondition(std::function<bool(const SiteRule&)> test) : _test(std::move(test)) {}
    bool operator()(const SiteRule& rule) const { return _test(rule); }

    friend SiteRuleCondition operator&&(SiteRuleCondition a, SiteRuleCondition b);
    friend SiteRuleCondition operator||(SiteRuleCondition a, SiteRuleCondition b);
    friend SiteRuleCondition operator!(SiteRuleCondition a);

private:
    std::function<bool(const SiteRule&)> _test;
};

// Conditions of rule queries; all compare case-sensitively.
namespace SiteRuleQueryFilter {
SiteRuleCondition siteIdEqualTo(const QString& value);
SiteRuleCondition hostEqualTo(const QString& value);
SiteRuleCondition siteNameEqualTo(const QString& value);
SiteRuleCondition siteNameContains(const QString& value);
SiteRuleCondition hostContains(const QString& value);
SiteRuleCondition descContains(const QString& value);
}  // namespace SiteRuleQueryFilter

namespace SiteRuleQuerySortBy {
// Highest level first; the order among equal levels is not fixed.
void sortByLevelDesc(std::vector<SiteRule>& rules);
}  // namespace SiteRuleQuerySortBy

// The order of rule lists: latest pin first, then higher level, then earlier
// creation; unset values count as 0.
bool ruleListBefore(const SiteRule& a, const SiteRule& b);
void sortRuleList(std::vector<SiteRule>& rules);

class SiteRuleManage {
public:
    SiteRuleManage() = delete;

    // The rule collection of the open database; null while none is open.
    static Store::Collection<SiteRule>* collection();

    // The stored rule with exactly this siteId; none without a siteId or a database.
    static Task<std::optional<SiteRule>> findSiteRuleWithId(Text siteId);

    // Writes raise: no database, a rule without siteId, a failed transaction.
    static Task<std::int64_t> update(SiteRule rule);
    // One transaction; of two rules with one siteId the later stays.
    static Task<std::vector<std::int64_t>> updateAll(std::vector<SiteRule> rules);
    // Does nothing without a database; an unknown id changes nothing.
    static Task<> remove(std::int64_t id);
    static Task<> clear();

    // The unstored pseudo-rule of locally imported books.
    static SiteRule getLocalRule(std::int64_t siteType);

    // The rule-source object of rules files and backups: the rules in the given order, keyed by
    // name and position ("空" for a rule without a name); a key that would repeat one before it
    // gets "#2", "#3"... so that no rule is lost.
    static Json sourceObject(const std::vector<SiteRule>& rules);

    // sourceObject() of all rules in ascending recordId order. Raises without a database.
    static Json backup();

    // Stores the rules of a backup (adding, or replacing those with the same
    // siteId) and returns how many; on any failure stores nothing, shows a
    // toast and returns -1.
    static Task<std::int64_t> restore(QByteArray bytes);
};
