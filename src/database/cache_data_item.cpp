/*
 * Builds the record ids of cached texts and runs the reads, deletions and re-keying on them. An id
 * is a hash of site id, address and chapter index, so a record that changes one of these is
 * removed under its old id and put again under the new one. Changes that span several records run
 * inside one write transaction. Picture addresses carry such an id as decimal text, so building
 * and parsing them must stay in step.
 */
#include "database/cache_data_item.h"

#include "database/store_writes.h"
#include "utils/hash.h"

// Site id "s", address "u" and chapter 3 hash the text "CacheDataItems-u-3". Lookups by key go
// through this hash, so another text layout would no longer find the records already stored.
std::int64_t CacheDataItem::idOf(const QString& siteId, const QString& searchUrl, std::int64_t chapterIndex) {
    return recordIdHash(QStringLiteral("CacheDataItem") + siteId + QLatin1Char('-') + searchUrl + QLatin1Char('-') +
                        QString::number(chapterIndex));
}

Store::Collection<CacheDataItem>& CacheDataItemManage::collection() {
    return DataBaseUtils::require().collection<CacheDataItem>();
}

Task<> CacheDataItemManage::update(CacheDataItem item) { return StoreWrites::putIfOpen(std::move(item)); }

Task<> CacheDataItemManage::deleteCache(QString siteId, QString searchUrl) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return;
    co_await database->write(
        [siteId = std::move(siteId), searchUrl = std::move(searchUrl)](Store::WriteTransaction& tx) {
            tx.removeWhere<CacheDataItem>(
                [&](const CacheDataItem& item) { return item.siteId == siteId && item.searchUrl == searchUrl; });
        });
}

Task<> CacheDataItemManage::moveChapters(QString siteId, QString fromUrl, QString toUrl,
                                         std::function<std::optional<std::int64_t>(std::int64_t)> moved) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return;
    co_await database->write(
        [siteId = std::move(siteId), fromUrl = std::move(fromUrl), toUrl = std::move(toUrl),
         moved = std::move(moved)](Store::WriteTransaction& tx) { moveChapters(tx, siteId, fromUrl, toUrl, moved); });
}

void CacheDataItemManage::moveChapters(Store::WriteTransaction& tx, const QString& siteId, const QString& fromUrl,
                                       const QString& toUrl,
                                       const std::function<std::optional<std::int64_t>(std::int64_t)>& moved) {
    std::vector<CacheDataItem> kept;
    // The ids are collected before the first removal, so the loop walks a fixed list while records
    // go.
    for (const std::int64_t id : tx.ids<CacheDataItem>()) {
        auto item = tx.get<CacheDataItem>(id);
        if (!item || item->siteId != siteId || item->searchUrl != fromUrl) continue;
        tx.remove<CacheDataItem>(id);
        if (const auto index = moved(item->chapterIndex)) {
            item->searchUrl = toUrl;
            item->chapterIndex = *index;
            kept.push_back(std::move(*item));
        }
    }
    // Written after every old key is gone, so that a moved chapter never lands on one still to move.
    for (const auto& item : kept) tx.put(item);
}

namespace {
constexpr QStringView pictureScheme = u"localbook:";
}

// Picture k = 2 has index -1 - 2 = -3. Picture indexes are negative, which keeps them apart from
// chapters counted from 0 under the same path.
QString CacheDataItemManage::localPictureAddress(const QString& path, std::int64_t k) {
    return pictureScheme.toString() + QString::number(CacheDataItem::idOf(localBook, path, localPictureIndex(k)));
}

// An empty, non-numeric or out-of-range rest after the scheme gives no id. Whether a record stands
// under a parsed id is not checked here.
std::optional<std::int64_t> CacheDataItemManage::localPictureRecord(QStringView address) {
    if (!address.startsWith(pictureScheme)) return std::nullopt;
    bool ok = false;
    const std::int64_t id = address.sliced(pictureScheme.size()).toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

Task<> CacheDataItemManage::remove(std::int64_t id) { return StoreWrites::removeIfOpen<CacheDataItem>(id); }

Task<std::optional<CacheDataItem>> CacheDataItemManage::get(std::int64_t id) { co_return collection().get(id); }

std::optional<CacheDataItem> CacheDataItemManage::getSync(std::int64_t id) { return collection().get(id); }

Task<> CacheDataItemManage::clearAndWait() {
    co_await DataBaseUtils::require().write([](Store::WriteTransaction& tx) {
        tx.removeWhere<CacheDataItem>([](const CacheDataItem& item) { return item.siteId != localBook; });
    });
}

Task<> CacheDataItemManage::clear() {
    // Makes a missing database fail this task; otherwise the error would arise inside the launched
    // clearAndWait(), apart from the caller.
    DataBaseUtils::require();
    launch(clearAndWait());
    co_return;
}

Task<> CacheDataItemManage::clearLocal() {
    Store::Database& database = DataBaseUtils::require();
    launch(database.write([](Store::WriteTransaction& tx) {
        tx.removeWhere<CacheDataItem>([](const CacheDataItem& item) { return item.siteId == localBook; });
    }));
    co_return;
}
