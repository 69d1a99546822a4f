// Restoring a backup in two steps: every entry that a store takes is read and checked first, off the event
// loop, and only then is all of it written in one transaction of the library. A damaged or misshapen archive
// changes nothing, and a restore cut short at any moment leaves the library as it was before.
#pragma once
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/novel_content_filter.h"
#include "database/search_history_item.h"
#include "exchange/backup.h"
#include "model/site_rule.h"
#include "utils/json.h"

#include <memory>

namespace Backup {

// What an archive holds for the stores, read and checked.
struct Staged {
    std::vector<SiteRule> rules;
    std::vector<HistoryItem> history;
    std::vector<FavoriteItem> favorites;
    std::vector<SearchHistoryItem> keywords;
    std::vector<BookMarkDataItem> bookMarks;
    std::vector<NovelContentFilter> contentFilters;
    std::vector<CacheDataItem> localBooks;
    std::shared_ptr<const Json> settings;  // the archive's settings object, when it holds one
};

// Reads and checks the entries a restore takes: every one that a store knows, or "rule.json" alone with
// `onlyRules`, wherever it stands. Throws BackupError that names the first entry that is damaged or is not
// what its name says.
Staged stage(const QByteArray& zip, bool onlyRules);

// The identifiers of the records an archive holds, by entry (the parts of the local books under the name of
// the first): what a later backup must hold too, so as not to lose anything of it.
Held identifiers(const Staged& staged);
// The same for the entries of a backup about to be written.
Held identifiers(const std::vector<Entry>& entries);
// Whether `older` holds a record that `newer` lacks.
bool lacksAny(const Held& older, const Held& newer);

// Writes everything staged in one transaction. Records with the same identifier are replaced and others stay;
// the settings take the archive's values, less this machine's secrets and schema version; the groups of the
// favourites and of the archive's settings join the group list.
Task<> commit(std::shared_ptr<Staged> staged);

}  // namespace Backup
