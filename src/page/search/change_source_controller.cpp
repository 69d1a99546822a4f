/*
 * Searches a work's name on the other rules of its site type and collects the hits that match.
 * init() settles the site type and the rule list, then a timer calls search(), which deals the
 * rules out to at most ten workers; a worker takes its rules one after another and passes what it
 * finds to addHits(). Workers can outlive their search and even the controller, so they hold a
 * QPointer and a generation number and check both around each request.
 */
#include "page/search/change_source_controller.h"

#include "api/api_from_rule.h"
#include "database/site_rule_manage.h"
#include "http/exception_message.h"
#include "widget/work_list_model.h"

#include <QTimer>

namespace {
std::chrono::milliseconds& delaySlot() {
    static std::chrono::milliseconds delay{1000};
    return delay;
}
}  // namespace

ChangeSourceController::ChangeSourceController(std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent), _searchItem(std::move(work)), _model(new WorkListModel(this)) {
    if (!_searchItem) _searchItem = std::make_shared<SearchItem>();
}

// search() hands out numbers from 1 upwards, so 0 matches no worker.
ChangeSourceController::~ChangeSourceController() { _searchGeneration = 0; }

std::chrono::milliseconds ChangeSourceController::startDelay() { return delaySlot(); }
void ChangeSourceController::setStartDelay(std::chrono::milliseconds delay) { delaySlot() = delay; }

// Both are case-sensitive substring tests: the keyword "abc" also matches the author "abcd". A
// missing name or author does not match.
bool ChangeSourceController::matches(const SearchItem& hit, const QString& keyword) {
    return (hit.name && hit.name->contains(keyword)) || (hit.author && hit.author->contains(keyword));
}

double ChangeSourceController::progress() const {
    if (_useSiteRules.empty()) return 0;
    return double(_successCount + _failureCount) / double(_useSiteRules.size());
}

// Compares addresses, not contents. The result points into _searchItems, so it is good only until
// addHits() adds to that vector.
const SearchResultItem* ChangeSourceController::resultOf(const SearchItem* work) const {
    for (const SearchResultItem& hit : _searchItems)
        if (hit.searchItem.get() == work) return &hit;
    return nullptr;
}

void ChangeSourceController::init() {
    std::vector<SiteRule> rules;
    if (Store::Collection<SiteRule>* stored = SiteRuleManage::collection()) rules = stored->all();
    SiteRuleQuerySortBy::sortByLevelDesc(rules);
    SearchItem& work = *_searchItem;
    // The type is written into the shared work, so its other holders see it too; it stays 0 when
    // no stored rule has the work's siteId.
    if (!work.siteType) {
        work.siteType = 0;
        for (const SiteRule& rule : rules)
            if (rule.siteId == work.siteId) {
                work.siteType = rule.siteType.value_or(0);
                break;
            }
    }
    _useSiteRules.clear();
    for (SiteRule& rule : rules)
        if (rule.siteId != work.siteId && rule.enable.value_or(true) && rule.siteType == work.siteType)
            _useSiteRules.push_back(std::move(rule));
    sortRuleList(_useSiteRules);
    Q_EMIT changed();
    // With `this` as context the timer is dropped if the controller goes before it fires.
    QTimer::singleShot(startDelay(), this, &ChangeSourceController::search);
}

void ChangeSourceController::search() {
    const QString keyword = _searchItem->name.value_or(QString());
    _successCount = 0;
    _failureCount = 0;
    _failures.clear();
    Q_EMIT changed();
    const int generation = ++_searchGeneration;
    for (int k = 0; k < workerCount; ++k) {
        std::vector<SiteRule> share;
        // Dealt like cards, so the first ten rules of the sorted list are asked first: of 23 rules
        // worker 0 gets 0, 10 and 20, worker 3 gets 3 and 13.
        for (size_t i = size_t(k); i < _useSiteRules.size(); i += workerCount) share.push_back(_useSiteRules[i]);
        if (!share.empty()) launch(worker(this, std::move(share), generation, keyword));
    }
}

Task<> ChangeSourceController::worker(QPointer<ChangeSourceController> self, std::vector<SiteRule> rules,
                                      int generation, QString keyword) {
    for (const SiteRule& rule : rules) {
        if (!self || self->_searchGeneration != generation) co_return;
        std::optional<std::vector<SearchItem>> works;
        std::optional<QString> failure;
        try {
            const QString statement = GlobalSearch::filterStatement(rule);
            WorksResult result = co_await APIFromRule(rule).search(keyword, 1, statement);
            // A site that answers with an error status did not search: it fails, with the status's reason.
            failure = GlobalSearch::statusFailure(result.response);
            if (!result.data && !failure) failure = QStringLiteral("没有找到结果");
            if (!failure) works = std::move(result.data);
        } catch (const std::exception& error) {
            failure = Utils::getExceptionMessage(error);
        }
        // The controller may have gone or searched anew during the request, so `self` must not be
        // touched before this check.
        if (!self || self->_searchGeneration != generation) co_return;
        // `works` is set last in the try block and only without a failure, so exactly one of the
        // two holds a value here.
        if (works) {
            self->addHits(rule, std::move(*works), keyword);
            ++self->_successCount;
        } else {
            ++self->_failureCount;
            self->_failures.push_back({rule.siteName.value_or(rule.siteId.value_or(QString())), *failure});
        }
        Q_EMIT self->changed();
    }
}

void ChangeSourceController::addHits(const SiteRule& rule, std::vector<SearchItem> works, const QString& keyword) {
    const auto shared = std::make_shared<const SiteRule>(rule);
    std::vector<std::shared_ptr<SearchItem>> rows;
    for (SearchItem& work : works) {
        if (!matches(work, keyword)) continue;
        auto hit = std::make_shared<SearchItem>(std::move(work));
        // The list and the model share the same SearchItem, which lets resultOf() find a hit by a
        // row's pointer.
        _searchItems.push_back({hit, shared});
        rows.push_back(std::move(hit));
    }
    _model->append(std::move(rows));
}
