/*
 * Stores searched keywords as records whose identifier is a hash of the keyword, so a repeated
 * search overwrites its entry and a deletion needs only the keyword. Each call fetches the
 * collection anew through DataBaseUtils::require(); no state is held here between calls. Backup
 * and restore mirror each other: toJson() writes the elements, and the strict fromJson() must
 * accept them all before one putAll() stores them.
 */
#include "database/search_history_item.h"

#include "database/data_base.h"
#include "model/field_json.h"
#include "utils/hash.h"
#include "utils/toast.h"

#include <algorithm>
#include <limits>

// Keyword "abc" is hashed as "SearchHistoryItemabc". Stored entries are found by this hash, so
// changing the prefix or the spelling of an absent keyword would cut them off from remove() and
// from replacement.
std::int64_t SearchHistoryItem::idOf(const Text& keyWord) {
    return recordIdHash(QStringLiteral("SearchHistoryItem") + keyWord.value_or(QStringLiteral("null")));
}

Json SearchHistoryItem::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Nothing); }

SearchHistoryItem SearchHistoryItem::fromJson(const Json& object) {
    if (!object.is_object()) throw FieldJson::TypeError("搜索记录不能是" + FieldJson::kindOf(object));
    SearchHistoryItem item;
    FieldJson::read(object, item, FieldJson::Mode::Strict);
    return item;
}

Store::Collection<SearchHistoryItem>& SearchHistoryManage::collection() {
    return DataBaseUtils::require().collection<SearchHistoryItem>();
}

Task<> SearchHistoryManage::addAndUpdateSearchKey(SearchHistoryItem item) {
    co_await collection().put(std::move(item));
}

Task<> SearchHistoryManage::remove(QString keyWord) { co_await collection().remove(SearchHistoryItem::idOf(keyWord)); }

std::vector<SearchHistoryItem> SearchHistoryManage::sortByTimeDesc() {
    auto items = collection().all();
    // Equal times keep the collection's identifier order.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions instead of records: times 5, none, 9 give the order 2, 0, 1. An unset time
    // counts as the smallest integer and so sinks to the end.
    const auto newest = [&](std::size_t a, std::size_t b) {
        const std::int64_t ta = items[a].time.value_or(std::numeric_limits<std::int64_t>::min());
        const std::int64_t tb = items[b].time.value_or(std::numeric_limits<std::int64_t>::min());
        return ta != tb ? ta > tb : a < b;
    };
    std::sort(order.begin(), order.end(), newest);
    std::vector<SearchHistoryItem> sorted;
    sorted.reserve(items.size());
    // Moving empties the records, so it has to wait until the comparisons, which read them, are
    // done.
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    return sorted;
}

Json SearchHistoryManage::backup() {
    Json entries = Json::array();
    for (const auto& item : collection().all()) entries.push_back(item.toJson());
    return entries;
}

Task<std::int64_t> SearchHistoryManage::restore(QByteArray bytes) {
    const QString failed = QStringLiteral("恢复搜索记录失败!");
    try {
        const Json parsed = JsonText::parse(QByteArrayView(bytes));
        if (!parsed.is_array()) {
            Utils::toast(failed + QStringLiteral("格式不正确"));
            co_return -1;
        }
        std::vector<SearchHistoryItem> items;
        items.reserve(parsed.size());
        for (const auto& element : parsed) items.push_back(SearchHistoryItem::fromJson(element));
        // Counted before the move below hands the vector away; an empty array gives 0, which
        // differs from the -1 of a failure.
        const auto count = std::int64_t(items.size());
        co_await collection().putAll(std::move(items));
        co_return count;
    } catch (...) {
        Utils::toast(failed + TaskErrors::describe(std::current_exception()));
        co_return -1;
    }
}
