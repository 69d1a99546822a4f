// Store writes that do nothing while no database is open.
#pragma once
#include "database/data_base.h"

namespace StoreWrites {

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

}  // namespace StoreWrites
