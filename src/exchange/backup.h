// Backups of the library: a zip file of the rules, history, favourites and search keywords, and of what else
// the user keeps (backup_entries.h), one per day in the backup folder, and restoring them.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Backup {

struct Entry {
    QString name;
    QByteArray bytes;
};

// The identifiers of the records an archive holds, by entry.
using Held = std::map<QString, std::set<std::int64_t>>;

// "<documents>/korvi/backup".
QString folder();
// The file of a day's backup: "yyyy-MM-dd.zip" in the backup folder.
QString fileOf(QDate day);

// The four entries, then the extra ones, in their order, each only when its store holds something.
std::vector<Entry> contents();
// A zip file of the entries, deflated, each dated `time`.
QByteArray archive(const std::vector<Entry>& entries, const QDateTime& time);
// Hands the entries of a zip file that `wanted` names to `take`, one at a time in their stored order; nothing is
// written to disk. Each is unpacked within the bound of one entry, all of them together within the bound of a
// restore, and each entry's checksum is checked. Throws BackupError for what is no zip file, and for an entry
// that is too large or damaged, naming it.
void forEachEntry(const QByteArray& zip, const std::function<bool(const QString& name)>& wanted,
                  const std::function<void(const Entry&)>& take);
// Every entry of a zip file, under the same bounds and checks.
std::vector<Entry> entriesOf(const QByteArray& zip);

// Writes the day's backup of the entries beside its file and renames it into place, so that a failed write
// never damages the backup already there. Returns the bytes written, for an upload.
QByteArray writeDay(QDate day, const std::vector<Entry>& entries);

// A name beside `name` ("2024-03-05.zip" gives "2024-03-05 (1).zip", then " (2)" and on) that `taken` refuses
// to none of: where an archive that holds what a newer one lacks is kept.
QString asideName(const QString& name, const std::function<bool(const QString&)>& taken);

// Restores an archive: every entry that a store knows, or "rule.json" alone (wherever it stands) with
// `onlyRules`. All of it is read and checked first and then written in one transaction; a damaged or
// misshapen entry throws BackupError that names it, and the library stays as it was.
Task<> restore(QByteArray zip, bool onlyRules);

// Today's backup, or with `autoBackup` the automatic one: only when it is on, none was written today, the
// library holds a rule, favourite or history entry, and the day's archive holds nothing that the library
// lacks. Asked for, a backup keeps such an archive beside the new one and says so. The toasts of a backup,
// and `backupLastDay` set. Never fails to its caller.
Task<> backup(bool autoBackup);

}  // namespace Backup
