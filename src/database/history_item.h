// The reading history: the works the user opened, kept in the database without their chapters.
#pragma once
#include "database/database.h"
#include "model/search_item.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QByteArray>

// One work the user opened, with its position and without its chapter list.
struct HistoryItem {
    static constexpr std::string_view schemaName = "HistoryItem";

    std::optional<SearchItem> searchItem;

    std::int64_t recordId() const;  // throws StoreError without a work
};

template <>
inline const auto fieldsOf<HistoryItem> = std::tuple{Field{"searchItem", &HistoryItem::searchItem}};

class HistoryManage {
public:
    HistoryManage() = delete;

    static Store::Collection<HistoryItem>& collection();

    // Stores the work with createTime now and no chapters, replacing its earlier entry.
    static Task<std::int64_t> update(SearchItem item);
    static Task<> remove(std::int64_t id);  // does nothing while the database is not open
    static Task<> clear();                  // likewise

    // Inside a write: the history entry of `work` moves to the address `url`, replacing an entry there.
    static void move(Store::WriteTransaction& tx, const SearchItem& work, const QString& url);

    static std::vector<HistoryItem> list();
    static Json backup();
    static Task<std::int64_t> restore(QByteArray bytes);
};
