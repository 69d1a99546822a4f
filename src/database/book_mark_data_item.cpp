/*
 * Stores bookmarks grouped in one record per site, address and site type, found through an id
 * hashed from those three. Adding and removing read the record, change its item list and put it
 * back inside one write transaction. move() does the same within a transaction its caller already
 * holds.
 */
#include "database/book_mark_data_item.h"

#include "database/store_writes.h"
#include "utils/clock.h"
#include "utils/hash.h"

#include <algorithm>

std::int64_t BookMarkDataItem::idOf(const QString& siteId, const QString& searchUrl, std::int64_t siteType) {
    // The id depends on this exact text; changing the prefix, order or separators would make
    // records already stored unreachable through idOf().
    return recordIdHash(QStringLiteral("CacheDataItem") + siteId + QLatin1Char('-') + searchUrl + QLatin1Char('-') +
                        QString::number(siteType));
}

Store::Collection<BookMarkDataItem>& BookMarkDataItemManage::collection() {
    return DataBaseUtils::require().collection<BookMarkDataItem>();
}

Task<> BookMarkDataItemManage::update(BookMarkDataItem record) { return StoreWrites::putIfOpen(std::move(record)); }

Task<bool> BookMarkDataItemManage::addBookMark(QString siteId, QString url, std::int64_t siteType, BookMarkItem item) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return false;
    // Used only when the record is new; an existing record keeps its own time.
    const std::int64_t now = Clock::nowMs();
    co_return co_await database->write([siteId = std::move(siteId), url = std::move(url), siteType, now,
                                        item = std::move(item)](Store::WriteTransaction& tx) {
        const std::int64_t id = BookMarkDataItem::idOf(siteId, url, siteType);
        BookMarkDataItem record = tx.get<BookMarkDataItem>(id).value_or(BookMarkDataItem(url, siteId, siteType, now));
        // Marks count as duplicates by text alone. A duplicate returns false without a put, the
        // same result as having no open database.
        const bool known = std::any_of(record.items.begin(), record.items.end(),
                                       [&](const BookMarkItem& mark) { return mark.text == item.text; });
        if (known) return false;
        record.items.push_back(item);
        tx.put(record);
        return true;
    });
}

Task<int> BookMarkDataItemManage::removeBookMarks(QString siteId, QString url, std::int64_t siteType, Text text) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return 0;
    co_return co_await database->write([siteId = std::move(siteId), url = std::move(url), siteType,
                                        text = std::move(text)](Store::WriteTransaction& tx) {
        auto record = tx.get<BookMarkDataItem>(BookMarkDataItem::idOf(siteId, url, siteType));
        if (!record) return 0;
        const auto removed = std::erase_if(record->items, [&](const BookMarkItem& mark) { return mark.text == text; });
        // Written only if something was removed. A record whose last mark goes is kept with an
        // empty list.
        if (removed > 0) tx.put(*record);
        return int(removed);
    });
}

std::optional<BookMarkDataItem> BookMarkDataItemManage::getSync(std::int64_t id) { return collection().get(id); }

void BookMarkDataItemManage::move(Store::WriteTransaction& tx, const QString& siteId, const QString& fromUrl,
                                  std::int64_t siteType, const QString& toUrl) {
    const std::int64_t from = BookMarkDataItem::idOf(siteId, fromUrl, siteType);
    auto moving = tx.get<BookMarkDataItem>(from);
    // Equal addresses must stop here: source and target would be the same record, so two marks
    // would be appended to themselves and stored as four.
    if (!moving || fromUrl == toUrl) return;
    BookMarkDataItem target = tx.get<BookMarkDataItem>(BookMarkDataItem::idOf(siteId, toUrl, siteType))
                                  .value_or(BookMarkDataItem(toUrl, siteId, siteType, moving->time));
    // Moved marks go after those the target already has, without comparing texts. A newly made
    // target takes the source's time.
    target.items.insert(target.items.end(), moving->items.begin(), moving->items.end());
    tx.remove<BookMarkDataItem>(from);
    tx.put(target);
}
