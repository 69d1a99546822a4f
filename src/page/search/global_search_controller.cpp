/*
 * Searches a keyword on the enabled rules of the chosen type, or among the stored favourites, and
 * keeps both the full hits and those that pass the filter. search() resets the state, fixes the
 * rule list and hands over to getListData(), which runs either searchLocal() or one searchRule()
 * task per rule; both routes deliver through addSearchResult(). A generation number ties tasks to
 * their search: whatever ends or replaces a search raises it first and then cancels the running
 * requests, and a task with an old number drops its result. The model's rows mirror
 * _filteredResults index by index.
 */
#include "page/search/global_search_controller.h"

#include "api/api_from_rule.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "http/exception_message.h"
#include "model/more_keys.h"
#include "utils/clock.h"
#include "utils/http_texts.h"
#include "utils/stable_sort.h"
#include "widget/work_list_model.h"

#include <qcoro/qcorotimer.h>
#include <QRegularExpression>
#include <QScopeGuard>
#include <chrono>
#include <nlohmann/json.hpp>

namespace {

// The pause in search() before the first request; a newer search begun within it replaces the
// older one at no network cost.
constexpr auto startDelay = std::chrono::milliseconds(10);

// The stored rules, highest level first; none without a database.
std::vector<SiteRule> storedRules() {
    Store::Collection<SiteRule>* rules = SiteRuleManage::collection();
    if (!rules) return {};
    std::vector<SiteRule> all = rules->all();
    SiteRuleQuerySortBy::sortByLevelDesc(all);
    return all;
}

// Turns a stored number into an enum of `count` values starting at 0. Missing or out-of-range
// numbers become the first value: with a count of 3, a stored 2 is kept while 3 and -1 give 0.
template <class E>
E stored(const std::optional<std::int64_t>& index, int count) {
    const std::int64_t value = index.value_or(0);
    return value >= 0 && value < count ? E(value) : E(0);
}

SearchSiteRuleType storedSourceType() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    return stored<SearchSiteRuleType>(record ? record->sourceType : std::nullopt, 6);
}

// Apart from `all`, the filter's numbers lie one above the site types: siteType 2 belongs to the
// filter value 3.
bool typeMatches(SearchSiteRuleType type, std::int64_t siteType) {
    return type == SearchSiteRuleType::all || siteType + 1 == std::int64_t(type);
}

}  // namespace

namespace GlobalSearch {

// An unset `enable` counts as enabled and an unset siteType as 0. The vector is taken by value so
// that the chosen rules can be moved out of it.
std::vector<SiteRule> selectRules(std::vector<SiteRule> rules, SearchSiteRuleType type) {
    std::vector<SiteRule> chosen;
    for (SiteRule& rule : rules)
        if (rule.enable.value_or(true) && typeMatches(type, rule.siteType.value_or(0)))
            chosen.push_back(std::move(rule));
    sortRuleList(chosen);
    return chosen;
}

QString filterStatement(const SiteRule& rule) {
    const QString moreKeys = rule.searchRule ? rule.searchRule->moreKeys.value_or(QString()) : QString();
    return filtersStatement(convertFilters(moreKeys));
}

// The tests are case-sensitive, and a work without a name or author fails the test on that field.
// The last return covers a value outside the enum.
bool passes(SearchOption mode, const SearchItem& work, const QString& keyword) {
    const bool named = work.name && work.name->contains(keyword);
    switch (mode) {
        case SearchOption::none: return true;
        case SearchOption::accurate: return named;
        case SearchOption::normal: return named || (work.author && work.author->contains(keyword));
    }
    return true;
}

// Looks for calls that need the user, in the request URL and the list rule only. The pattern
// includes the opening bracket, so the bare word startBrowser does not count. searchRule() fails
// such a rule without sending a request.
bool needsInteraction(const SiteRule& rule) {
    static const QRegularExpression pattern(QStringLiteral("getVerificationCode\\(|startBrowser\\("));
    const QString text =
        rule.searchRule ? rule.searchRule->requestUrl.value_or(QString()) + rule.searchRule->list.value_or(QString())
                        : QString();
    return pattern.match(text).hasMatch();
}

// Expects the response as JSON text with a statusCode: 404 gives its description, 302 gives none.
// Text that cannot be parsed or lacks the code also gives none, since it proves no error status.
std::optional<QString> statusFailure(const std::optional<QString>& response) {
    if (!response) return std::nullopt;
    try {
        const Json described = JsonText::parse(*response);
        const Json& status = described.at("statusCode");
        if (status.is_number_integer() && status.get<int>() > 399)
            return Utils::getHttpStatusDescription(status.get<int>());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace GlobalSearch

GlobalSearchController::GlobalSearchController(QObject* parent) : QObject(parent), _model(new WorkListModel(this)) {
    if (Store::Database* db = DataBaseUtils::db()) {
        try {
            _historyWatch = SearchHistoryManage::collection().watch(this, [this] { onListen(); }, true);
            _rulesWatch = db->collection<SiteRule>().watch(this, [this] { Q_EMIT usableRulesChanged(); });
        } catch (const std::exception&) {
            // A store without these collections: no history, and the rule count is read when asked.
        }
    }
    getSearchOption();
}

GlobalSearchController::~GlobalSearchController() {
    // Tasks still queued or in flight see a new generation, or no controller at all, and drop their results.
    ++_searchGeneration;
    cancelRunning();
    disconnect(_historyWatch);
    disconnect(_rulesWatch);
}

// One pool for all controllers, as it is static: three rules are searched at a time, even when
// several search pages are open.
TaskSlots& GlobalSearchController::searchPool() {
    static TaskSlots pool(3);
    return pool;
}

int GlobalSearchController::usableRuleCount() const {
    return int(GlobalSearch::selectRules(storedRules(), storedSourceType()).size());
}

// Compares addresses, not contents. The result points into _filteredResults and is good only until
// that vector next changes.
const SearchResultItem* GlobalSearchController::resultOf(const SearchItem* work) const {
    for (const SearchResultItem& hit : _filteredResults)
        if (hit.searchItem.get() == work) return &hit;
    return nullptr;
}

// If reading fails, the history is replaced by an empty one rather than left as it was, and the
// listeners are told either way.
void GlobalSearchController::onListen() {
    QStringList keywords;
    try {
        for (const SearchHistoryItem& item : SearchHistoryManage::sortByTimeDesc())
            keywords << item.keyWord.value_or(QString());
    } catch (const std::exception&) {
    }
    _history = keywords;
    Q_EMIT historyChanged();
}

void GlobalSearchController::getSearchOption() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    _displayType = stored<DisplayType>(record ? record->searchDisplayType : std::nullopt, 8);
    _searchFilter = stored<SearchOption>(record ? record->searchFilter : std::nullopt, 3);
    _searchScope = stored<SearchScope>(record ? record->searchScope : std::nullopt, 2);
}

void GlobalSearchController::resetResults() {
    _searchResults.clear();
    _filteredResults.clear();
    _failures.clear();
    _model->clear();
    _progress = 0;
    _successCount = 0;
    _failureCount = 0;
}

Task<> GlobalSearchController::search(QString keyWord) {
    // Recorded on its own, so the search does not wait for the database. The word is a parameter
    // and not a capture because a coroutine's frame keeps its parameters, while captures would go
    // with the temporary lambda.
    launch([](QString word) -> Task<> {
        co_await SearchHistoryManage::addAndUpdateSearchKey({.time = Clock::nowMs(), .keyWord = word});
    }(keyWord));
    resetResults();
    _showSearchList = true;
    getSearchOption();
    Q_EMIT showSearchListChanged(true);
    Q_EMIT resultsChanged();
    // Raised before the cancelling, so that a task woken by it already finds its number out of
    // date.
    const int generation = ++_searchGeneration;
    cancelRunning();
    // The list is fixed here for the whole search; its size is what finishRule() measures the
    // progress against.
    selectRule();
    co_await whileAlive(this, QCoro::sleepFor(startDelay));
    // A search started during the pause replaces this one.
    if (generation != _searchGeneration) co_return;
    co_await whileAlive(this, getListData(std::move(keyWord), generation));
}

void GlobalSearchController::cancelRunning() {
    // The list is emptied before anything is cancelled: a task that ends at once removes its
    // control from _running, which must not happen to the list being walked.
    for (const auto& control : std::exchange(_running, {})) control->cancel();
}

void GlobalSearchController::stop() {
    ++_searchGeneration;
    cancelRunning();
    // Cleared here because getListData() leaves the flag alone once its generation is out of date.
    _searching = false;
    setShowSearchList(false);
}

void GlobalSearchController::setShowSearchList(bool show) {
    _showSearchList = show;
    Q_EMIT showSearchListChanged(show);
}

void GlobalSearchController::clearHistory() {
    launch([]() -> Task<> { co_await SearchHistoryManage::collection().clear(); }());
}

void GlobalSearchController::removeHistory(const QString& keyWord) { launch(SearchHistoryManage::remove(keyWord)); }

void GlobalSearchController::selectRule() {
    _selectedRules = GlobalSearch::selectRules(storedRules(), storedSourceType());
}

Task<> GlobalSearchController::getListData(QString keyWord, int generation) {
    if (_searchScope == SearchScope::locale) {
        searchLocal(keyWord);
        co_return;
    }
    _searching = !_selectedRules.empty();
    std::vector<Task<>> tasks;
    tasks.reserve(_selectedRules.size());
    // All tasks are created before the first is awaited, and searchPool() decides how many get to
    // send requests. Each takes its own copy of the rule, since a new search replaces
    // _selectedRules.
    for (const SiteRule& rule : _selectedRules) tasks.push_back(searchRule(this, rule, generation, keyWord));
    for (Task<>& task : tasks) co_await whileAlive(this, std::move(task));
    // A replaced search must not clear the flag that its successor has set.
    if (generation == _searchGeneration) _searching = false;
}

// Static with a QPointer because the task can outlive the controller: `self` has to be checked
// after each wait, for the slot as well as for the request.
Task<> GlobalSearchController::searchRule(QPointer<GlobalSearchController> self, SiteRule rule, int generation,
                                          QString keyWord) {
    // Held until the coroutine ends, so every way out frees the slot for the next rule.
    const TaskSlots::Permit permit = co_await searchPool().acquire();
    if (!self || self->_searchGeneration != generation) co_return;
    // Stopping or replacing the search gives up the rule at once, and with it the slot.
    const auto control = std::make_shared<OperationControl>();
    self->_running.push_back(control);
    // Takes the control off the list on every way out, but only if the controller still exists.
    const auto forget = qScopeGuard([self, control] {
        if (self) std::erase(self->_running, control);
    });
    std::optional<RuleFailure> failure;
    std::vector<SearchItem> works;
    const QString siteName = rule.siteName.value_or(rule.siteId.value_or(QString()));
    if (GlobalSearch::needsInteraction(rule)) {
        failure = RuleFailure{siteName, QStringLiteral("不支持全局搜索的方法")};
    } else {
        try {
            const QString statement = GlobalSearch::filterStatement(rule);
            APIFromRule api(rule);
            api.setControl(control);
            WorksResult result = co_await api.search(keyWord, 1, statement);
            if (result.data) works = std::move(*result.data);
            // Nothing found counts as failed; only an error status costs a message.
            if (works.empty()) failure = RuleFailure{siteName, GlobalSearch::statusFailure(result.response)};
        } catch (const std::exception& error) {
            failure = RuleFailure{siteName, Utils::getExceptionMessage(error)};
        } catch (const Cancelled&) {
            // Not counted at all: a control is cancelled only after the generation was raised, so
            // the counters no longer belong to this search.
            co_return;
        }
    }
    // The page closed, or another search began, while the request ran.
    if (!self || self->_searchGeneration != generation) co_return;
    // The hits go in before finishRule() emits resultsChanged(), so listeners find them in place.
    if (!failure) self->addSearchResult(&rule, std::move(works), keyWord);
    const bool succeeded = !failure;
    self->finishRule(succeeded, std::move(failure));
}

// Called once for each rule that ran to its end. With 8 rules, 2 successes and 1 failure give 3 /
// 8 = 0.375.
void GlobalSearchController::finishRule(bool succeeded, std::optional<RuleFailure> failure) {
    (succeeded ? _successCount : _failureCount) += 1;
    if (failure && failure->message) _failures.push_back({failure->siteName, *failure->message});
    if (!_selectedRules.empty()) _progress = double(_successCount + _failureCount) / double(_selectedRules.size());
    Q_EMIT showSearchListChanged(_showSearchList);
    Q_EMIT resultsChanged();
}

// A single query answers everything, so the progress is 1 from the start. A favourite is found
// when the keyword occurs in its author, description, name or tags, and is then held against the
// type filter.
void GlobalSearchController::searchLocal(const QString& keyWord) {
    _progress = 1;
    std::vector<SearchItem> kept;
    try {
        using namespace SearchItemQuery;
        const auto found = FavoriteManage::where(anyOf({authorElementContains(keyWord), descriptionContains(keyWord),
                                                        nameContains(keyWord), tagsElementContains(keyWord)}));
        const SearchSiteRuleType type = storedSourceType();
        for (const FavoriteItem& favorite : found)
            if (favorite.searchItem && typeMatches(type, favorite.searchItem->siteType.value_or(0)))
                kept.push_back(*favorite.searchItem);
    } catch (const std::exception& error) {
        _failures.push_back({QStringLiteral("本地收藏"), Utils::getExceptionMessage(error)});
    }
    // Oldest first; a work without a createTime counts as 0 and leads. The stable sort keeps the
    // query's order among equal times.
    stableSort(kept, [](const SearchItem& a, const SearchItem& b) {
        return a.createTime.value_or(0) < b.createTime.value_or(0);
    });
    addSearchResult(nullptr, std::move(kept), keyWord);
    ++_successCount;
    Q_EMIT showSearchListChanged(_showSearchList);
    Q_EMIT resultsChanged();
}

// With a rule, all works belong to it and share one copy. Without one, each work is a favourite
// whose owner is looked up by siteId, and a work whose rule is no longer stored is left out.
void GlobalSearchController::addSearchResult(const SiteRule* rule, std::vector<SearchItem> works,
                                             const QString& keyWord) {
    std::shared_ptr<const SiteRule> shared = rule ? std::make_shared<const SiteRule>(*rule) : nullptr;
    std::vector<SearchResultItem> passed;
    for (SearchItem& work : works) {
        std::shared_ptr<const SiteRule> owner = shared;
        if (!owner) {
            // A favourite opens with its own site's rule; a local book with the pseudo-rule of local books.
            if (work.siteId == u"localBook") {
                owner = std::make_shared<const SiteRule>(SiteRuleManage::getLocalRule(work.siteType.value_or(0)));
            } else if (Store::Collection<SiteRule>* rules = SiteRuleManage::collection(); rules && work.siteId) {
                auto found = rules->whereIndexEquals("siteId", *work.siteId);
                if (found.empty()) continue;
                owner = std::make_shared<const SiteRule>(std::move(found.front()));
            } else {
                continue;
            }
        }
        SearchResultItem hit{std::make_shared<SearchItem>(std::move(work)), owner};
        // Every hit is kept here, passing or not, so that applySearchOption() can filter again
        // without a new search.
        _searchResults.push_back(hit);
        if (GlobalSearch::passes(_searchFilter, *hit.searchItem, keyWord)) passed.push_back(std::move(hit));
    }
    if (passed.empty()) return;
    // Hits stay grouped by rule in rule order, whatever order the rules finish in; the local ones in theirs.
    auto at = _filteredResults.end();
    if (rule)
        at = std::upper_bound(_filteredResults.begin(), _filteredResults.end(), *rule,
                              [](const SiteRule& value, const SearchResultItem& hit) {
                                  return hit.siteRule && ruleListBefore(value, *hit.siteRule);
                              });
    // Worked out before the insert, which invalidates `at`; the same number is the row in the
    // model.
    const int row = int(at - _filteredResults.begin());
    std::vector<std::shared_ptr<SearchItem>> rows;
    rows.reserve(passed.size());
    // The pointers are copied out first because the next insert moves `passed` away.
    for (const SearchResultItem& hit : passed) rows.push_back(hit.searchItem);
    _filteredResults.insert(at, std::make_move_iterator(passed.begin()), std::make_move_iterator(passed.end()));
    _model->insert(row, std::move(rows));
}

// Filters the kept hits again by the text now in the box, which may differ from the keyword
// searched. Trimming serves only the blank test; the text is compared as typed.
void GlobalSearchController::applySearchOption(const QString& boxText) {
    if (boxText.trimmed().isEmpty() || _searchResults.empty()) {
        // Nothing to filter by, but the layout chosen applies to what is shown all the same.
        const auto& record = AppDataUniqueMange::appDataUnique();
        _displayType = stored<DisplayType>(record ? record->searchDisplayType : std::nullopt, 8);
        Q_EMIT displayTypeChanged(_displayType);
        return;
    }
    getSearchOption();
    _filteredResults.clear();
    std::vector<std::shared_ptr<SearchItem>> rows;
    for (const SearchResultItem& hit : _searchResults) {
        if (!GlobalSearch::passes(_searchFilter, *hit.searchItem, boxText)) continue;
        _filteredResults.push_back(hit);
        rows.push_back(hit.searchItem);
    }
    // Replaces all rows, built in the same loop as _filteredResults so that both keep the same
    // order.
    _model->setItems(std::move(rows));
    Q_EMIT displayTypeChanged(_displayType);
    Q_EMIT resultsChanged();
}

// The member pointer picks the field of the settings record, so one function serves all search
// settings. A missing record and an unset field both read as 0.
std::int64_t GlobalSearchController::searchSetting(std::optional<std::int64_t> AppDataUnique::* setting) {
    const auto& record = AppDataUniqueMange::appDataUnique();
    return record ? ((*record).*setting).value_or(0) : 0;
}

// Changes a copy of the record, or a fresh one if none exists, and stores it in the background.
// The controller's own fields keep their values until the options are read again, by the next
// search or applySearchOption().
void GlobalSearchController::setSearchSetting(std::optional<std::int64_t> AppDataUnique::* setting,
                                              std::int64_t value) {
    AppDataUnique record = AppDataUniqueMange::appDataUnique().value_or(AppDataUnique::create());
    record.*setting = value;
    launch(discardResult(AppDataUniqueMange::update(std::move(record))));
}
