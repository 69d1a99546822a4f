// How the stores reach their collections in the one open database.
#pragma once
#include "database/data_base.h"

namespace StoreAccess {

// The collection of T, or StoreError("数据库未打开") when no database is open.
template <Record T>
Store::Collection<T>& collection() {
    return DataBaseUtils::require().collection<T>();
}

// Puts the record after the commit; nothing happens when no database is open.
// A failed write raises to the awaiter.
template <Record T>
Task<> putIfOpen(T record) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return;
    co_await database->collection<T>().put(std::move(record));
}

// Deletes the record with that identifier (none: nothing changes); nothing happens
// when no database is open. A failed write raises to the awaiter.
template <Record T>
Task<> removeIfOpen(std::int64_t id) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) co_return;
    co_await database->collection<T>().remove(id);
}

}  // namespace StoreAccess
