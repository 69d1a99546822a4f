/*
 * Keeps one entry for each work in the history collection, under an identifier computed from the
 * work itself. Ordinary updates strip the chapters and stamp the time, while move re-keys an entry
 * inside a write the caller has opened. Backup and restore go through WorkRecord.
 */
#include "database/history_item.h"

#include "database/data_base.h"
#include "database/work_record.h"
#include "model/field_json.h"
#include "utils/background.h"
#include "utils/clock.h"
#include "utils/toast.h"

std::int64_t HistoryItem::recordId() const {
    if (!searchItem) throw Store::StoreError("历史记录没有作品");
    return WorkRecord::idOf(u"HistoryItem", *searchItem);
}

Store::Collection<HistoryItem>& HistoryManage::collection() {
    return DataBaseUtils::require().collection<HistoryItem>();
}

// The identifier comes from the work, so opening it again overwrites its entry instead of adding a
// second one.
Task<std::int64_t> HistoryManage::update(SearchItem item) {
    SearchItem entry =
        item.copyWith({.chapters = std::vector<ChapterItem>{}, .chaptersCount = 0, .createTime = Clock::nowMs()});
    co_return co_await collection().put(HistoryItem{std::move(entry)});
}

Task<> HistoryManage::remove(std::int64_t id) {
    // Tested before collection() is called, because that call requires an open database.
    if (!DataBaseUtils::db()) co_return;
    co_await collection().remove(id);
}

Task<> HistoryManage::clear() {
    if (!DataBaseUtils::db()) co_return;
    co_await collection().clear();
}

// The identifier depends on the address, so a new url means a new record. An entry missing under
// the old identifier is no error: nothing is written.
void HistoryManage::move(Store::WriteTransaction& tx, const SearchItem& work, const QString& url) {
    const std::int64_t from = HistoryItem{work}.recordId();
    auto entry = tx.get<HistoryItem>(from);
    if (!entry || !entry->searchItem) return;
    entry->searchItem->url = url;
    if (entry->recordId() == from) return;
    // Without this removal the work would stay listed under its old address as well.
    tx.remove<HistoryItem>(from);
    tx.put(*entry);
}

std::vector<HistoryItem> HistoryManage::list() { return collection().all(Store::Read::Listing); }

Json HistoryManage::backup() {
    std::vector<std::optional<SearchItem>> works;
    for (auto& entry : collection().all()) works.push_back(std::move(entry.searchItem));
    return WorkRecord::backupOf(works);
}

// Works are stored as parsed, without going through update, so they keep the createTime from the
// backup. Parsing finishes before the first write, so a malformed backup changes nothing.
Task<std::int64_t> HistoryManage::restore(QByteArray bytes) {
    try {
        std::vector<SearchItem> works = co_await inBackground([bytes] { return WorkRecord::parseBackup(bytes); });
        std::vector<HistoryItem> entries;
        entries.reserve(works.size());
        for (auto& work : works) entries.push_back(HistoryItem{std::move(work)});
        const auto ids = co_await collection().putAll(std::move(entries));
        co_return std::int64_t(ids.size());
    } catch (const WorkRecord::WrongShape&) {
        Utils::toast(QStringLiteral("恢复历史失败!格式不正确"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("恢复历史失败!") + QString::fromUtf8(error.what()));
    }
    co_return -1;
}
