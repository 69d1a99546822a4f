// The entries a backup holds beside its four original ones: bookmarks, content filters, the settings record
// less its secrets, and the chapters of local books, whose text lives nowhere else. Readers that know only
// the four skip these by name.
#pragma once
#include "exchange/backup.h"

namespace Backup {

// The extra entries, in their order, each only when its store holds something. Reads the stores on the
// calling thread.
std::vector<Entry> extraEntries();

// Whether the entry's name is one of the extra entries.
bool isExtra(const QString& name);

// Restores one extra entry into its store: records with the same identifier are replaced, others stay;
// settings take the archive's values, but the machine's secrets and schema version stay. The number of
// records restored, or -1 after a toast that says what failed.
Task<std::int64_t> restoreExtra(QString name, QByteArray bytes);

}  // namespace Backup
