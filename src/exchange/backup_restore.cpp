/*
 * Carries an archive into the library in two steps: stage unpacks and parses the wanted entries
 * into a Staged, and commit writes that in one transaction. Each entry is dispatched by its base
 * name to a parser, which throws on a wrong shape before anything is written. The same parsing
 * yields the record identifiers by which lacksAny compares two backups.
 */
#include "exchange/backup_restore.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/work_record.h"
#include "exchange/backup_entries.h"
#include "model/field_json.h"
#include "platform/freed_memory.h"
#include "utils/background.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Backup {

namespace {

// "a/b/rule.json" gives "rule.json", and a name without a slash is returned whole, so entries are
// found in whatever folder of the archive they stand.
QString baseName(const QString& name) { return name.section(u'/', -1); }

bool isStoreEntry(const QString& name) {
    return name == u"rule.json" || name == u"history.json" || name == u"favorite.json" ||
           name == u"searchKeyWord.json" || isExtra(name);
}

std::vector<SiteRule> rulesOf(const QByteArray& bytes) {
    const Json parsed = JsonText::parse(QByteArrayView(bytes));
    if (!parsed.is_object()) throw BackupError("格式不正确");
    std::vector<SiteRule> rules;
    rules.reserve(parsed.size());
    for (const Json& value : parsed) {  // keys are not looked at
        if (!value.is_object()) throw BackupError("规则不能是" + FieldJson::kindOf(value));
        // Failures of fromJson are not caught here; stageNamed adds the entry's name to them.
        rules.push_back(SiteRule::fromJson(value));
        (void)rules.back().recordId();  // a rule without its identity cannot be stored
    }
    return rules;
}

// History and favourites share one format: both are parsed as SearchItem and then wrapped in their
// own record type.
template <class Item>
std::vector<Item> worksOf(const QByteArray& bytes) {
    std::vector<SearchItem> works;
    try {
        works = WorkRecord::parseBackup(bytes);
    } catch (const WorkRecord::WrongShape&) {
        throw BackupError("格式不正确");
    }
    std::vector<Item> items;
    items.reserve(works.size());
    for (auto& work : works) items.push_back(Item{std::move(work)});
    return items;
}

std::vector<SearchHistoryItem> keywordsOf(const QByteArray& bytes) {
    const Json parsed = JsonText::parse(QByteArrayView(bytes));
    if (!parsed.is_array()) throw BackupError("格式不正确");
    std::vector<SearchHistoryItem> items;
    items.reserve(parsed.size());
    // Unlike the extra entries' reader, this one skips no null elements; each goes to fromJson as
    // it stands.
    for (const auto& element : parsed) items.push_back(SearchHistoryItem::fromJson(element));
    return items;
}

// Appends instead of assigning: two entries with the same base name in different folders both
// contribute their records.
void stageEntry(const QString& name, const QByteArray& bytes, Staged& staged) {
    if (name == u"rule.json") {
        std::vector<SiteRule> rules = rulesOf(bytes);
        staged.rules.insert(staged.rules.end(), std::make_move_iterator(rules.begin()),
                            std::make_move_iterator(rules.end()));
    } else if (name == u"history.json") {
        std::vector<HistoryItem> items = worksOf<HistoryItem>(bytes);
        staged.history.insert(staged.history.end(), std::make_move_iterator(items.begin()),
                              std::make_move_iterator(items.end()));
    } else if (name == u"favorite.json") {
        std::vector<FavoriteItem> items = worksOf<FavoriteItem>(bytes);
        staged.favorites.insert(staged.favorites.end(), std::make_move_iterator(items.begin()),
                                std::make_move_iterator(items.end()));
    } else if (name == u"searchKeyWord.json") {
        std::vector<SearchHistoryItem> items = keywordsOf(bytes);
        staged.keywords.insert(staged.keywords.end(), std::make_move_iterator(items.begin()),
                               std::make_move_iterator(items.end()));
    } else {
        stageExtra(name, bytes, staged);
    }
}

// Records that repeat an identifier count once, and the set keeps the identifiers sorted, which
// lacksAny depends on.
template <class T>
void collectIds(std::set<std::int64_t>& into, const std::vector<T>& records) {
    for (const T& record : records) into.insert(record.recordId());
}

// The groups a restore adds to the shelf's list, in the order they first appear: the archive's own list, then
// those its favourites name.
QStringList groupsOf(const Staged& staged) {
    QStringList groups = staged.settings ? archivedGroups(*staged.settings) : QStringList();
    for (const FavoriteItem& favorite : staged.favorites)
        for (const QString& name :
             favorite.searchItem->group.value_or(QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!groups.contains(name)) groups.append(name);
    return groups;
}

// Reads one entry into `staged`; a failure names the entry.
void stageNamed(const Entry& entry, Staged& staged) {
    try {
        stageEntry(baseName(entry.name), entry.bytes, staged);
    } catch (const std::exception& error) {
        // The full name is given, not the base name, since the same base name may occur in several
        // folders.
        throw BackupError((u"备份中的 "_qs + entry.name + u" 已损坏: "_qs + TaskErrors::describe(error)).toStdString());
    }
}

}  // namespace

// Entries are parsed as they are handed over, so the unpacked bytes of all of them need not be
// held together. With `onlyRules` just the rules get filled, which also keeps commit away from the
// settings.
Staged stage(const QByteArray& zip, bool onlyRules) {
    Staged staged;
    forEachEntry(
        zip,
        [onlyRules](const QString& name) {
            const QString base = baseName(name);
            return onlyRules ? base == u"rule.json" : isStoreEntry(base);
        },
        [&](const Entry& entry) { stageNamed(entry, staged); });
    return staged;
}

// Reads the entries back through the same parsers as a restore, so that both sides of a comparison
// count records alike. It throws, too, if an entry cannot be read back.
Held identifiers(const std::vector<Entry>& entries) {
    Staged staged;
    for (const Entry& entry : entries)
        if (isStoreEntry(baseName(entry.name))) stageNamed(entry, staged);
    return identifiers(staged);
}

bool lacksAny(const Held& older, const Held& newer) {
    for (const auto& [name, ids] : older) {
        const auto found = newer.find(name);
        if (found == newer.end()) return true;
        // std::includes needs both ranges sorted, as sets are. Older {1, 2} against newer {2, 3}
        // lacks 1 and gives true; records found only in the newer one do not matter.
        if (!std::includes(found->second.begin(), found->second.end(), ids.begin(), ids.end())) return true;
    }
    return false;
}

Held identifiers(const Staged& staged) {
    Held ids;
    collectIds(ids[u"rule.json"_qs], staged.rules);
    collectIds(ids[u"history.json"_qs], staged.history);
    collectIds(ids[u"favorite.json"_qs], staged.favorites);
    collectIds(ids[u"searchKeyWord.json"_qs], staged.keywords);
    collectIds(ids[u"bookMark.json"_qs], staged.bookMarks);
    collectIds(ids[u"contentFilter.json"_qs], staged.contentFilters);
    collectIds(ids[u"localBook.json"_qs], staged.localBooks);
    // Empty groups must go: lacksAny takes a name absent from the newer side as a loss, even if
    // the older set under it were empty.
    std::erase_if(ids, [](const auto& entry) { return entry.second.empty(); });
    return ids;
}

Task<> commit(std::shared_ptr<Staged> staged) {
    Store::Database& database = DataBaseUtils::require();
    // The settings record as it will stand: the one in use, with the archive's values and the new groups.
    std::optional<AppDataUnique> settings;
    const QStringList groups = groupsOf(*staged);
    if (staged->settings || !groups.isEmpty()) {
        const auto& current = AppDataUniqueMange::appDataUnique();
        // Thrown before the transaction starts, so nothing is written. A restore that brings
        // neither settings nor groups does not need the settings loaded.
        if (!current) throw BackupError("设置未加载");
        settings = staged->settings ? restoredSettings(*current, *staged->settings) : *current;
        if (!groups.isEmpty()) {
            // Starts from the groups in use and appends the unknown ones, so existing groups keep
            // their place and none is removed.
            FavoriteGroupModel model =
                AppDataUniqueMange::favoriteGroupModel().value_or(FavoriteGroupModel::fromJson(Json::object()));
            if (!model.groups) model.groups = QStringList{};
            for (const QString& name : groups)
                if (!model.groups->contains(name)) model.groups->append(name);
            settings->favoriteDisplayGroup = model.toJsonText();
        }
    }
    // The lambda shares ownership of `staged` and takes its own copy of `settings`, because the
    // original is still needed after the write.
    co_await database.write([staged, settings](Store::WriteTransaction& tx) {
        tx.putAll(staged->rules);
        tx.putAll(staged->history);
        tx.putAll(staged->favorites);
        tx.putAll(staged->keywords);
        tx.putAll(staged->bookMarks);
        tx.putAll(staged->contentFilters);
        tx.putAll(staged->localBooks);
        // Written in the same transaction as the favourites, so the group list and the favourites
        // that name its groups cannot be stored one without the other.
        if (settings) tx.put(*settings);
    });
    // Comes after the awaited write: if that throws, this line is not reached and the settings in
    // use stay as they were.
    if (settings) AppDataUniqueMange::adopt(std::move(*settings));
}

}  // namespace Backup
