#include "database/data_base.h"

#include "database/app_data_unique.h"
#include "database/app_data_unique_mange.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/novel_content_filter.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "model/field_json.h"
#include "model/more_keys.h"
#include "platform/folders.h"

namespace {

constexpr std::int64_t pageSize = 50;

std::vector<std::function<void(Store::Database&)>> collections() {
    using Store::Database;
    return {Database::registrar<SiteRule>(),         Database::registrar<FavoriteItem>(),
            Database::registrar<HistoryItem>(),      Database::registrar<SearchHistoryItem>(),
            Database::registrar<AppDataUnique>(),    Database::registrar<CacheDataItem>(),
            Database::registrar<BookMarkDataItem>(), Database::registrar<NovelContentFilter>()};
}

// Walks a collection in pages of 50 by offset, counting once at the start, and hands each
// page to one write transaction.
template <Record T, class Handle>
Task<> forEachPage(Store::Database& database, Handle handle) {
    auto& collection = database.collection<T>();
    const std::int64_t count = collection.count();
    for (std::int64_t offset = 0; offset < count; offset += pageSize) {
        auto page = collection.pageWithIds(offset, pageSize);
        co_await database.write([page = std::move(page), handle](Store::WriteTransaction& tx) mutable {
            for (auto& [id, record] : page) handle(tx, id, record);
        });
    }
}

}  // namespace

Task<> DataBaseUtils::init() {
    const QString folder = Folders::applicationSupport();
    if (!_db) _db = Store::Database::open(folder, QStringLiteral("korviDB"), collections());
    Store::Database& database = *_db;

    std::optional<AppDataUnique> stored = database.collection<AppDataUnique>().get(AppDataUnique::fixedRecordId);
    const bool fresh = !stored;
    AppDataUnique settings = std::move(stored).value_or(AppDataUnique::create());
    // A new library starts at the current version: no step has anything to convert, and a step at a later start
    // would re-key every favourite added meanwhile. A library that holds works or rules but no settings record
    // (an older program's) still takes every step.
    if (fresh && database.collection<SiteRule>().count() == 0 && database.collection<FavoriteItem>().count() == 0)
        settings.dbVersion = currentVersion;
    const std::optional<std::int64_t> before = settings.dbVersion;
    const std::int64_t version = settings.dbVersion.value_or(0);
    // No value, 0 and 1 mean version 1; a value that no step knows (negative ones too) runs none.
    if (!settings.dbVersion || (version >= 0 && version <= 1)) {
        settings.dbVersion = 2;
        co_await migrateV1ToV2(database);
    } else if (version == 2) {
        settings.dbVersion = 3;
        co_await migrateV2ToV3(database);
    } else if (version == 3) {
        settings.dbVersion = 4;
        co_await migrateV3ToV4(database);
    }
    // A record that neither is new nor took a step is not written again, so that a start waits for no write.
    if (fresh || settings.dbVersion != before) co_await database.collection<AppDataUnique>().put(std::move(settings));
    AppDataUniqueMange::initialization();
}

Task<> DataBaseUtils::migrateV1ToV2(Store::Database& database) {
    co_await forEachPage<SiteRule>(database, [](Store::WriteTransaction& tx, std::int64_t, SiteRule& rule) {
        if (!rule.discoverRules) rule.discoverRules = convertDiscoverRule(rule);
        if (rule.searchRule) rule.searchRule = convertSearchRule(rule);
        try {
            tx.put(rule);
        } catch (const std::exception&) {
            // One rule that cannot be written does not hold up the others.
        }
    });
}

Task<> DataBaseUtils::migrateV2ToV3(Store::Database& database) {
    auto& rules = database.collection<SiteRule>();
    co_await forEachPage<FavoriteItem>(
        database, [&rules](Store::WriteTransaction& tx, std::int64_t id, FavoriteItem& favorite) {
            if (!favorite.searchItem || favorite.searchItem->switchNetworkAdapter) return;
            const auto matching = rules.whereIndexEquals("siteId", favorite.searchItem->siteId.value_or(QString()));
            if (matching.empty() || !favorite.searchItem->siteId) return;
            favorite.searchItem->switchNetworkAdapter = matching.front().switchNetworkAdapter.value_or(false);
            try {
                tx.putAs(id, favorite);  // still under the identifier it was stored with
            } catch (const std::exception&) {
            }
        });
}

Task<> DataBaseUtils::migrateV3ToV4(Store::Database& database) {
    // Re-keying changes the identifier order as the step runs, so pages are taken from
    // the identifiers that exist when it starts: each favourite is re-keyed exactly once.
    auto& favorites = database.collection<FavoriteItem>();
    const std::vector<std::int64_t> ids = favorites.ids();
    for (size_t start = 0; start < ids.size(); start += size_t(pageSize)) {
        std::vector<std::int64_t> page(ids.begin() + std::ptrdiff_t(start),
                                       ids.begin() + std::ptrdiff_t(std::min(ids.size(), start + size_t(pageSize))));
        co_await database.write([page = std::move(page)](Store::WriteTransaction& tx) {
            std::vector<FavoriteItem> moved;
            for (const std::int64_t id : page) {
                auto favorite = tx.get<FavoriteItem>(id);
                if (!favorite) continue;  // merged into another favourite of the same work already
                tx.remove<FavoriteItem>(id);
                moved.push_back(std::move(*favorite));
            }
            for (const auto& favorite : moved) tx.put(favorite);
        });
    }
}

std::vector<DiscoverRule> DataBaseUtils::convertDiscoverRule(const SiteRule& rule) {
    std::vector<DiscoverRule> tabs;
    if (rule.discoverRule) tabs = convertLegacyDiscoverRule(*rule.discoverRule);
    if (!tabs.empty()) return tabs;
    return rule.discoverRules.value_or(std::vector<DiscoverRule>{});
}

std::optional<SearchRule> DataBaseUtils::convertSearchRule(const SiteRule& rule) {
    if (!rule.searchRule) return std::nullopt;
    const SearchRule& search = *rule.searchRule;
    if (!search.moreKeys || search.moreKeys->isEmpty()) return search;
    try {
        const Json value = JsonText::parse(*search.moreKeys);
        if (!value.is_object()) return search;
        const ItemMoreKeys tabs = ItemMoreKeys::fromJson(value);
        if (!tabs.list || tabs.list->empty()) return search;
        Json filters = Json::array();
        for (const auto& filter : tabs.list->front().requestFilters) filters.push_back(filter.toJson());
        if (filters.empty()) return search;
        Json object = Json::object();
        object["requestFilters"] = std::move(filters);
        return search.copyWith({.moreKeys = JsonText::dumpQ(object)});
    } catch (const std::exception&) {
        return search;  // left as it was, and nothing is reported
    }
}
