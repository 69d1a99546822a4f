// Backups of the library: a zip file of the rules, history, favourites and search keywords, and of what else
// the user keeps (backup_entries.h), one per day in the backup folder, and restoring them.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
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

// "<documents>/korvi/backup".
QString folder();
// The file of a day's backup: "yyyy-MM-dd.zip" in the backup folder.
QString fileOf(QDate day);

// The four entries, then the extra ones, in their order, each only when its store holds something.
std::vector<Entry> contents();
// A zip file of the entries, deflated, each dated `time`.
QByteArray archive(const std::vector<Entry>& entries, const QDateTime& time);
// The entries of a zip file by name, in their stored order; nothing is written to disk. Throws BackupError
// for what is no zip file, or for an entry that would unpack beyond a sane size.
std::vector<Entry> entriesOf(const QByteArray& zip);

// Writes the day's backup of the entries beside its file and renames it into place, so that a failed write
// never damages the backup already there. Returns the bytes written, for an upload.
QByteArray writeDay(QDate day, const std::vector<Entry>& entries);

// Whether an automatic backup of the entries is written to `path`: only when they hold a rule, favourite or
// history entry, and never over a file that holds more rules or favourites, or that cannot be read.
bool worthWritingAutomatically(const std::vector<Entry>& entries, const QString& path);

// Restores the entries into their stores; only "rule.json" (wherever it stands) with `onlyRules`. Returns
// whether every entry taken was restored; each store reports its own failure.
Task<bool> restore(QByteArray zip, bool onlyRules);

// Today's backup, or with `autoBackup` the automatic one: only when it is on, none was written today and
// worthWritingAutomatically allows it. The toasts of a backup, and `backupLastDay` set. Never fails to its caller.
Task<> backup(bool autoBackup);

}  // namespace Backup
