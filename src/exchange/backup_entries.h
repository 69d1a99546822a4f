// The entries a backup holds beside its four original ones: bookmarks, content filters, the settings record
// less its secrets, and the chapters of local books, whose text lives nowhere else. Readers that know only
// the four skip these by name.
#pragma once
#include "database/app_data_unique.h"
#include "exchange/backup_restore.h"

namespace Backup {

// The extra entries, in their order, each only when its store holds something. Reads the stores on the
// calling thread.
std::vector<Entry> extraEntries();

// Whether the entry's name is one of the extra entries. The chapters of local books stand in parts, each well
// within what a restore unpacks of one entry: "localBook.json", then "localBook-1.json" and on.
bool isExtra(const QString& name);
// The entry under which a restore counts the records of an extra entry: the first part for every part.
QString entryGroupOf(const QString& name);

// Reads one extra entry into `staged`. Throws for an entry that is not what its name says.
void stageExtra(const QString& name, const QByteArray& bytes, Staged& staged);

// The settings record as a restore leaves it: `current` with the archive's values, but this machine's secrets,
// schema version and group list kept.
AppDataUnique restoredSettings(const AppDataUnique& current, const Json& archived);
// The groups named by an archive's settings object, in its order.
QStringList archivedGroups(const Json& archived);

// How much JSON text one part of the local books' chapters holds at most.
inline constexpr qsizetype localBookPartSize = qsizetype(64) << 20;

}  // namespace Backup
