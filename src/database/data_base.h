// The one open database of the process, and its bootstrap at start-up.
#pragma once
#include "database/database.h"

class DataBaseUtils {
public:
    DataBaseUtils() = delete;

    // The open database; null until init() has opened it. Never closed while the process runs.
    static Store::Database* db() { return _db.get(); }

    // Tests install a scratch database of their own; the store takes ownership.
    static void setDatabase(std::unique_ptr<Store::Database> database) { _db = std::move(database); }

    // The open database, or StoreError("数据库未打开") when there is none.
    static Store::Database& require() {
        if (!_db) throw Store::StoreError("数据库未打开");
        return *_db;
    }

private:
    static inline std::unique_ptr<Store::Database> _db;
};
