/*
 * Keeps an in-memory list of works in step with the history store. A change in the store rebuilds
 * the whole list and itemsChanged tells the view; a removal shows in the list first and is written
 * to the store after.
 */
#include "page/history/history_controller.h"

#include "database/data_base.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"

#include "utils/stable_sort.h"

#include <algorithm>

HistoryController::HistoryController(QObject* parent) : QObject(parent) {
    if (DataBaseUtils::db()) HistoryManage::collection().watch(this, [this] { reload(); }, true);
}

void HistoryController::reload() {
    if (_isDeleting) return;
    _items.clear();
    for (auto& entry : HistoryManage::list())
        if (entry.searchItem) _items.push_back(std::make_shared<SearchItem>(std::move(*entry.searchItem)));
    // A work with neither time counts as 0 and sorts last.
    const auto timeOf = [](const SearchItem& work) { return work.lastReadTime.value_or(work.createTime.value_or(0)); };
    stableSort(_items, [&](const auto& a, const auto& b) { return timeOf(*a) > timeOf(*b); });
    Q_EMIT itemsChanged();
}

Task<> HistoryController::remove(std::shared_ptr<SearchItem> work) {
    const auto found = std::find(_items.begin(), _items.end(), work);
    if (found == _items.end()) co_return;
    _items.erase(found);
    Q_EMIT itemsChanged();
    // Holds back reload(), so the store's notice of this removal does not rebuild the list.
    _isDeleting = true;
    try {
        co_await whileAlive(this, HistoryManage::remove(HistoryItem{*work}.recordId()));
    } catch (const std::exception&) {
        // Cleared before reload(), which would return at once otherwise; reloading takes the list
        // from the store again.
        _isDeleting = false;
        reload();
        throw;
    }
    _isDeleting = false;
}

Task<> HistoryController::clear() { co_await whileAlive(this, HistoryManage::clear()); }

Task<std::optional<SiteRule>> HistoryController::ruleOf(SearchItem work) {
    if (work.siteId == QStringLiteral("localBook"))
        co_return SiteRuleManage::getLocalRule(work.siteType.value_or(SiteType::novel));
    co_return co_await SiteRuleManage::findSiteRuleWithId(work.siteId);
}
