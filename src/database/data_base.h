// The one open database of the process, and its bootstrap at start-up.
#pragma once
#include "database/database.h"
#include "model/site_rule.h"
#include "utils/task.h"

class DataBaseUtils {
public:
    DataBaseUtils() = delete;

    // The open database; null until init() has opened it. Never closed while the process runs.
    static Store::Database* db() { return _db.get(); }

    // Tests install a scratch database of their own; the store takes ownership.
    static void setDatabase(std::unique_ptr<Store::Database> database) { _db = std::move(database); }

    // Opens the database once per process, loads or creates the settings record, runs at
    // most one schema step, stores the record and starts the settings manager. A failed
    // step leaves the stored version as it was, so the same step runs at the next launch.
    static Task<> init();
    // The schema version that the steps below lead to, and that a new library starts at.
    static constexpr std::int64_t currentVersion = 4;

    static Task<> migrateV1ToV2(Store::Database& database);  // discover tabs and search filters of rules
    static Task<> migrateV2ToV3(Store::Database& database);  // favourites take their rule's transport switch
    static Task<> migrateV3ToV4(Store::Database& database);  // favourites re-keyed without their groups
    static std::vector<DiscoverRule> convertDiscoverRule(const SiteRule& rule);
    static std::optional<SearchRule> convertSearchRule(const SiteRule& rule);

    // The open database, or StoreError("数据库未打开") when there is none.
    static Store::Database& require() {
        if (!_db) throw Store::StoreError("数据库未打开");
        return *_db;
    }

private:
    static inline std::unique_ptr<Store::Database> _db;
};
