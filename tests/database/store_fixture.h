// A scratch database with the library stores' collections, installed as the process-wide one.
#pragma once
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/novel_content_filter.h"
#include "database/search_history_item.h"

#include "support/scratch.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>

// Makes every later insert and delete on the collection of the installed database fail, as a full disk would.
inline void breakWrites(const std::string& collection) {
    for (const char* action : {"INSERT", "DELETE"}) {
        Store::Statement(DataBaseUtils::require().readConnection(),
                         "CREATE TRIGGER \"fail_" + collection + "_" + action + "\" BEFORE " + action + " ON \"" +
                             collection + "\" BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
            .run();
    }
}

inline std::unique_ptr<Store::Database> openLibraryStores(const QString& folder) {
    return Store::Database::open(
        folder, QStringLiteral("korviDB"),
        {Store::Database::registrar<SearchHistoryItem>(), Store::Database::registrar<CacheDataItem>(),
         Store::Database::registrar<BookMarkDataItem>(), Store::Database::registrar<NovelContentFilter>()});
}

class LibraryStores : public ::testing::Test {
protected:
    LibraryStores() { DataBaseUtils::setDatabase(openLibraryStores(Folders::applicationSupport())); }
    ~LibraryStores() override { DataBaseUtils::setDatabase(nullptr); }

    static Store::Database& db() { return DataBaseUtils::require(); }

    // Stores a head written by hand, as an older or foreign writer might have left it.
    static void putRawRow(const std::string& collection, std::int64_t id, const QByteArray& head) {
        Store::Statement(db().readConnection(),
                         "INSERT OR REPLACE INTO \"" + collection + "\" (id, head) VALUES (?, ?)")
            .bind(1, id)
            .bind(2, QByteArrayView(head))
            .run();
    }

    ScratchFolders folders;
};
