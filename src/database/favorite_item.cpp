/*
 * Keeps the user's favourite works in the store's FavoriteItem collection, under identifiers
 * hashed from fields of the work. Reads run synchronously on the caller's thread, and the listing
 * ones leave deferred values on disk until they are touched. Writes are coroutines that end in a
 * store transaction; where a change depends on what is stored and may move a record to another
 * identifier, the read, the check and the write share one transaction. Search conditions are small
 * predicates that can be combined and handed to the listing, and backup and restore pass the whole
 * shelf through WorkRecord.
 */
#include "database/favorite_item.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/work_record.h"
#include "model/field_json.h"
#include "utils/background.h"
#include "utils/clock.h"
#include "utils/hash.h"
#include "utils/toast.h"

namespace {

// The groups of restored favourites join the shelf's group list; each addition shows in
// the model at once, so a name that comes again later is not added twice.
void addMissingGroups(const std::vector<SearchItem>& works) {
    auto& model = AppDataUniqueMange::favoriteGroupModel();
    if (!model) return;  // no settings loaded: the works keep their groups, the list is left alone
    for (const auto& work : works) {
        // A work holds its groups as one text joined by '|'. Empty parts are skipped, so "a||b"
        // gives a and b, and a work without groups gives none.
        for (const QString& name : work.group.value_or(QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (!model->groups || !model->groups->contains(name)) launch(AppDataUniqueMange::addFavoriteGroup(name));
        }
    }
}

}  // namespace

// ---- identifiers ----

std::int64_t FavoriteItem::recordId() const {
    // Every favourite without a work gets this same identifier, so the collection can hold one
    // such record at most.
    if (!searchItem) return recordIdHash(u"FavoriteItemnullnullnull");
    return WorkRecord::idOf(u"FavoriteItem", *searchItem);
}

// The earlier rule hashes the group text too, so under it the same work has another identifier
// once its groups change. recordId() leaves the group out.
std::int64_t FavoriteItem::recordIdOld() const {
    if (!searchItem) return recordIdHash(u"FavoriteItemnullnull");
    return recordIdHash(QStringLiteral("FavoriteItem") + searchItem->group.value_or(QString()) +
                        WorkRecord::orNull(searchItem->url) + WorkRecord::orNull(searchItem->siteId));
}

// ---- local search ----

namespace SearchItemQuery {

// The value is copied into the condition, which may therefore outlive the argument. A work without
// a name never matches, while an empty value matches any name that is present.
Condition nameContains(const QString& value) {
    return [value](const SearchItem& work) { return work.name && work.name->contains(value, Qt::CaseInsensitive); };
}

Condition descriptionContains(const QString& value) {
    return [value](const SearchItem& work) {
        return work.description && work.description->contains(value, Qt::CaseInsensitive);
    };
}

namespace {
bool anyElementContains(const TextList& list, const QString& value) {
    if (!list) return false;
    return std::any_of(list->begin(), list->end(),
                       [&](const QString& element) { return element.contains(value, Qt::CaseInsensitive); });
}
}  // namespace

Condition authorElementContains(const QString& value) {
    return [value](const SearchItem& work) { return anyElementContains(work.author, value); };
}

Condition tagsElementContains(const QString& value) {
    return [value](const SearchItem& work) { return anyElementContains(work.tags, value); };
}

// Conditions are tried in order up to the first match. With an empty list the result matches no
// work.
Condition anyOf(std::vector<Condition> conditions) {
    return [conditions = std::move(conditions)](const SearchItem& work) {
        return std::any_of(conditions.begin(), conditions.end(), [&](const Condition& c) { return c(work); });
    };
}

}  // namespace SearchItemQuery

// ---- favourites ----

Store::Collection<FavoriteItem>& FavoriteManage::collection() {
    return DataBaseUtils::require().collection<FavoriteItem>();
}

Task<std::int64_t> FavoriteManage::update(SearchItem item) {
    co_return co_await collection().put(FavoriteItem{item.copyWith()});
}

// All records go into one transaction, so either the whole list is stored or none of it.
Task<> FavoriteManage::updateAll(std::vector<SearchItem> items) {
    std::vector<FavoriteItem> records;
    records.reserve(items.size());
    for (const SearchItem& item : items) records.push_back(FavoriteItem{item.copyWith()});
    co_await collection().putAll(std::move(records));
}

// Copies only the reading position onto the stored work, so other fields that differ in the passed
// item don't overwrite the shelf's. Does nothing when the work is no favourite.
Task<> FavoriteManage::updatePosition(SearchItem item) {
    const std::optional<FavoriteItem> stored = isFavorite(item);
    if (!stored || !stored->searchItem) co_return;
    SearchItem favorite = *stored->searchItem;
    favorite.durChapterIndex = item.durChapterIndex;
    favorite.durChapter = item.durChapter;
    favorite.durContentIndex = item.durContentIndex;
    favorite.lastReadTime = item.lastReadTime;
    // Chapters are taken over only when the stored work has none; a list already stored stays,
    // whatever the item carries.
    if (favorite.chapterList().empty() && !item.chapterList().empty()) {
        favorite.mutableChapters() = item.chapterList();
        favorite.chaptersCount = item.chaptersCount;
    }
    co_await update(std::move(favorite));
}

std::optional<FavoriteItem> FavoriteManage::isFavorite(const SearchItem& item) {
    // The identifier is made of exactly the three fields compared, so one lookup finds it;
    // the comparison guards against a collision of the hash.
    auto found = collection().find(FavoriteItem{item}.recordId(), Store::Read::Listing);
    if (!found || !found->searchItem) return std::nullopt;
    const SearchItem& stored = *found->searchItem;
    if (stored.url != item.url || stored.siteId != item.siteId || stored.siteType != item.siteType) return std::nullopt;
    return found;
}

// The creation time is set to now on each call, so adding a work that is already a favourite
// renews it.
Task<std::int64_t> FavoriteManage::addFavorite(SearchItem item) {
    co_return co_await collection().put(FavoriteItem{item.copyWith({.createTime = Clock::nowMs()})});
}

Task<bool> FavoriteManage::removeFavorite(SearchItem item) {
    co_return co_await collection().remove(FavoriteItem{std::move(item)}.recordId());
}

// The works are taken by value and moved into the job, because it runs later on the store's
// thread, when the caller's objects may be gone.
Task<bool> FavoriteManage::replace(SearchItem from, SearchItem to) {
    co_return co_await DataBaseUtils::require().write(
        [from = std::move(from), to = std::move(to)](Store::WriteTransaction& tx) { return replace(tx, from, to); });
}

bool FavoriteManage::replace(Store::WriteTransaction& tx, const SearchItem& from, const SearchItem& to) {
    const std::int64_t fromId = FavoriteItem{from}.recordId();
    if (!tx.get<FavoriteItem>(fromId)) return false;
    const std::int64_t toId = FavoriteItem{to}.recordId();
    // Checked before anything is removed. Equal identifiers are no conflict: the work then simply
    // replaces itself. The exception leaves the transaction uncommitted and reaches whoever awaits
    // the write.
    if (toId != fromId && tx.get<FavoriteItem>(toId)) throw AddressTaken();
    tx.remove<FavoriteItem>(fromId);
    tx.put(FavoriteItem{to.copyWith()});
    return true;
}

Task<bool> FavoriteManage::modify(SearchItem item, std::function<void(SearchItem& stored)> change) {
    co_return co_await DataBaseUtils::require().write(
        [item = std::move(item), change = std::move(change)](Store::WriteTransaction& tx) {
            return modify(tx, item, change);
        });
}

// Edits a favourite in place. The read takes in deferred values as well, so the later put writes
// the record back complete. Returns false, without calling the change, when nothing is stored for
// the item.
bool FavoriteManage::modify(Store::WriteTransaction& tx, const SearchItem& item,
                            const std::function<void(SearchItem& stored)>& change) {
    const std::int64_t id = FavoriteItem{item}.recordId();
    auto stored = tx.get<FavoriteItem>(id);
    if (!stored || !stored->searchItem) return false;
    // Through the awaiting overload this runs on the store's thread, so the change must not touch
    // state that belongs to the event loop.
    change(*stored->searchItem);
    FavoriteItem next{std::move(stored->searchItem)};
    // The change may have altered a field the identifier is made of. The record then moves: the
    // old row goes, unless another favourite already holds the new identifier.
    if (next.recordId() != id) {
        if (tx.get<FavoriteItem>(next.recordId())) throw AddressTaken();
        tx.remove<FavoriteItem>(id);
    }
    tx.put(next);
    return true;
}

Task<> FavoriteManage::removeGroup(QString name, bool keepWorks) {
    co_await DataBaseUtils::require().write([name = std::move(name), keepWorks](Store::WriteTransaction& tx) {
        // The identifiers are gathered before the loop starts, so removing and rewriting rows
        // inside it doesn't disturb the walk.
        for (const std::int64_t id : tx.ids<FavoriteItem>()) {
            auto stored = tx.get<FavoriteItem>(id);
            if (!stored || !stored->searchItem) continue;
            QStringList groups = stored->searchItem->group.value_or(QString()).split(QLatin1Char('|'));
            if (!groups.contains(name)) continue;
            groups.removeAll(name);
            groups.removeAll(QString());
            // With "a|b", removing a leaves "b". With just "a" nothing is left, and the work is
            // deleted unless keepWorks is set, in which case it stays with an empty group text.
            if (groups.isEmpty() && !keepWorks) {
                tx.remove<FavoriteItem>(id);
                continue;
            }
            stored->searchItem->group = groups.join(QLatin1Char('|'));
            // Written back under the identifier it was found by, not recordId(), so a record
            // stored under the earlier rule isn't duplicated under a new one.
            tx.putAs(id, *stored);
        }
    });
}

Task<> FavoriteManage::remove(std::int64_t id) {
    if (!DataBaseUtils::db()) co_return;
    co_await collection().remove(id);
}

Task<> FavoriteManage::clear() { co_await collection().clear(); }

std::vector<FavoriteItem> FavoriteManage::list() { return collection().all(Store::Read::Listing); }

std::vector<FavoriteItem> FavoriteManage::where(const SearchItemQuery::Condition& condition) {
    return collection().where(
        [&](const FavoriteItem& favorite) { return favorite.searchItem && condition(*favorite.searchItem); });
}

Json FavoriteManage::backup() {
    std::vector<std::optional<SearchItem>> works;
    // A full read, unlike list(), so that deferred values are part of the backup.
    for (auto& favorite : collection().all()) works.push_back(std::move(favorite.searchItem));
    return WorkRecord::backupOf(works);
}

// Returns the number of works written, or -1 after a failure, which is shown as a toast instead of
// being thrown. Works that share an identifier are counted separately.
Task<std::int64_t> FavoriteManage::restore(QByteArray bytes) {
    try {
        std::vector<SearchItem> works = co_await inBackground([bytes] { return WorkRecord::parseBackup(bytes); });
        // Has to come before the loop below, which moves the works out of the list.
        addMissingGroups(works);
        std::vector<FavoriteItem> favorites;
        favorites.reserve(works.size());
        for (auto& work : works) favorites.push_back(FavoriteItem{std::move(work)});
        const auto ids = co_await collection().putAll(std::move(favorites));
        co_return std::int64_t(ids.size());
    } catch (const WorkRecord::WrongShape&) {
        Utils::toast(QStringLiteral("恢复收藏失败!格式不正确"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("恢复收藏失败!") + QString::fromUtf8(error.what()));
    }
    co_return -1;
}
