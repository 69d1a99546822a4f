// The keywords users searched for, one entry per distinct keyword with the time of its last search.
#pragma once
#include "database/database.h"
#include "model/field.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QByteArray>
#include <string_view>
#include <vector>

// One searched keyword. Keywords are compared exactly, case and spaces included.
struct SearchHistoryItem {
    static constexpr std::string_view schemaName = "SearchHistoryItem";

    Int time;  // the last search, milliseconds since the epoch
    Text keyWord;

    // Depends on the keyword alone, so storing a keyword again replaces its entry.
    std::int64_t recordId() const { return idOf(keyWord); }
    static std::int64_t idOf(const Text& keyWord);

    // {"time": ..., "keyWord": ...}, nulls included.
    Json toJson() const;
    // Strict: a member of the wrong JSON type throws FieldJson::TypeError; other members are ignored.
    static SearchHistoryItem fromJson(const Json& object);

    bool operator==(const SearchHistoryItem&) const = default;
};

template <>
inline const auto fieldsOf<SearchHistoryItem> = std::tuple{
    Field{"time", &SearchHistoryItem::time},
    Field{"keyWord", &SearchHistoryItem::keyWord},
};

class SearchHistoryManage {
public:
    SearchHistoryManage() = delete;

    // The collection the search pages watch and clear; throws while no database is open.
    static Store::Collection<SearchHistoryItem>& collection();

    // Stores the entry, replacing the one with the same keyword. Completes after the
    // commit; fails when no database is open.
    static Task<> addAndUpdateSearchKey(SearchHistoryItem item);

    // Deletes the keyword's entry (none: nothing changes); fails when no database is open.
    // Named `remove` because `delete` is a keyword in C++.
    static Task<> remove(QString keyWord);

    // All entries newest first; entries without a time come last.
    static std::vector<SearchHistoryItem> sortByTimeDesc();

    // The "searchKeyWord.json" backup entry: a JSON array of all entries in ascending
    // identifier order. Throws while no database is open.
    static Json backup();

    // Adds the entries of a backup entry in one write transaction, replacing those with
    // the same keyword, and returns how many were put. Never fails: any failure becomes
    // a toast and -1, and then nothing has been written.
    static Task<std::int64_t> restore(QByteArray bytes);
};
