// The favourites shelf: whole works kept in the database, with their groups and chapters.
#pragma once
#include "database/database.h"
#include "model/search_item.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QByteArray>
#include <functional>
#include <stdexcept>

// One favourite: a work with its group, chapters and reading position.
struct FavoriteItem {
    static constexpr std::string_view schemaName = "FavoriteItem";

    std::optional<SearchItem> searchItem;

    // "FavoriteItem" + siteType + url + siteId: one work is one favourite, whatever its groups.
    std::int64_t recordId() const;
    // The identifier of favourites written before the groups left the key.
    std::int64_t recordIdOld() const;
};

template <>
inline const auto fieldsOf<FavoriteItem> = std::tuple{
    Field{"searchItem", &FavoriteItem::searchItem},
    Computed{"recordIdOld", &FavoriteItem::recordIdOld},
};

// Conditions on the work inside a favourite, for the shelf's local search.
namespace SearchItemQuery {
using Condition = std::function<bool(const SearchItem&)>;
Condition nameContains(const QString& value);         // case-insensitive
Condition descriptionContains(const QString& value);  // case-insensitive
Condition authorElementContains(const QString& value);
Condition tagsElementContains(const QString& value);
Condition anyOf(std::vector<Condition> conditions);
}  // namespace SearchItemQuery

// A favourite moved onto the address of another one: refused, so that the other keeps its group, place and
// chapters.
class AddressTaken : public std::runtime_error {
public:
    AddressTaken() : std::runtime_error("该地址已在书架中") {}
};

class FavoriteManage {
public:
    FavoriteManage() = delete;

    static Store::Collection<FavoriteItem>& collection();

    // Stores a copy of the work, replacing the favourite of the same work.
    static Task<std::int64_t> update(SearchItem item);
    // Stores copies of the works in one write.
    static Task<> updateAll(std::vector<SearchItem> items);
    // The favourite of this work (same url, siteId and siteType), read without its chapters.
    static std::optional<FavoriteItem> isFavorite(const SearchItem& item);
    // Takes a reader's position (chapter, place, last read time) into the work's favourite as stored now, and
    // its chapters when the favourite has none; nothing else of `item` is written. No favourite, no write.
    static Task<> updatePosition(SearchItem item);
    // Stores a copy whose createTime is now.
    static Task<std::int64_t> addFavorite(SearchItem item);
    static Task<bool> removeFavorite(SearchItem item);
    // Re-points a favourite in one write: the favourite of `from` goes and `to` is stored in its place
    // (createTime kept). False, and nothing written, when `from` is no favourite; AddressTaken, and nothing
    // written, when `to` is another favourite already.
    static Task<bool> replace(SearchItem from, SearchItem to);
    // The same inside a write of the caller's.
    static bool replace(Store::WriteTransaction& tx, const SearchItem& from, const SearchItem& to);
    // Reads the stored favourite of `item` and changes it inside one write, so that nothing stored
    // meanwhile is lost; false when the work is no favourite. A changed url, siteId or siteType moves
    // the record to its new identifier, unless another favourite stands there: AddressTaken, nothing written.
    static Task<bool> modify(SearchItem item, std::function<void(SearchItem& stored)> change);
    // The same inside a write of the caller's; false when no favourite of that work is stored.
    static bool modify(Store::WriteTransaction& tx, const SearchItem& item,
                       const std::function<void(SearchItem& stored)>& change);
    // Takes a group from every favourite in one write: a work filed under that name alone is deleted
    // unless `keepWorks`, when it becomes ungrouped; a work of several groups only loses the name.
    static Task<> removeGroup(QString name, bool keepWorks);
    static Task<> remove(std::int64_t id);  // does nothing while the database is not open
    static Task<> clear();

    // All favourites, read without their chapters until touched, in identifier order.
    static std::vector<FavoriteItem> list();
    static std::vector<FavoriteItem> where(const SearchItemQuery::Condition& condition);

    // The "favorite.json" backup entry: every work, chapters included; no null element.
    static Json backup();
    // Adds the works of a backup entry (and their groups); the number stored, or -1 after a toast.
    static Task<std::int64_t> restore(QByteArray bytes);
};
