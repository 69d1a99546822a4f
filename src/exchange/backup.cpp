#include "exchange/backup.h"

#include "exchange/backup_entries.h"
#include "exchange/backup_restore.h"
#include "exchange/webdav.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "platform/folders.h"
#include "platform/freed_memory.h"
#include "utils/background.h"
#include "utils/input_limits.h"
#include "utils/json.h"
#include "utils/toast.h"
#include "utils/write_failure.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

namespace Backup {

namespace {

// No entry of a backup unpacks to more than this: an archive made to exhaust memory stops here.
constexpr zip_uint64_t largestEntry = InputLimits::largestArchiveEntry;
// Nor do the entries that a restore reads unpack to more than this together.
constexpr zip_uint64_t largestRestore = InputLimits::largestRestore;

QByteArray compact(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

bool holdsSomething(const Json& value) { return (value.is_object() || value.is_array()) && !value.empty(); }

}  // namespace

QString folder() { return QDir(Folders::documents()).filePath(QStringLiteral("korvi/backup")); }

QString fileOf(QDate day) { return QDir(folder()).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + u".zip"_qs); }

namespace {

// "favorite.json": the same text as the store's backup entry, its works written on several threads, since a
// shelf of thousands of works with their chapters is by far the largest part of a backup.
QByteArray favoritesText() {
    std::vector<FavoriteItem> favorites = FavoriteManage::collection().all();
    std::erase_if(favorites, [](const FavoriteItem& item) { return !item.searchItem; });
    if (favorites.empty()) return {};
    std::vector<QByteArray> parts(favorites.size());
    parallelSlices(favorites.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) parts[i] = compact(favorites[i].searchItem->toJson());
    });
    qsizetype size = 2;
    for (const QByteArray& part : parts) size += part.size() + 1;
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) text += ',';
        text += parts[i];
    }
    text += ']';
    return text;
}

}  // namespace

std::vector<Entry> contents() {
    std::vector<Entry> entries;
    const auto add = [&](const char* name, const Json& value) {
        if (holdsSomething(value)) entries.push_back({QString::fromLatin1(name), compact(value)});
    };
    add("rule.json", SiteRuleManage::backup());
    add("history.json", HistoryManage::backup());
    if (QByteArray favorites = favoritesText(); !favorites.isEmpty())
        entries.push_back({QStringLiteral("favorite.json"), std::move(favorites)});
    add("searchKeyWord.json", SearchHistoryManage::backup());
    std::vector<Entry> extras = extraEntries();
    entries.insert(entries.end(), std::make_move_iterator(extras.begin()), std::make_move_iterator(extras.end()));
    return entries;
}

QByteArray archive(const std::vector<Entry>& entries, const QDateTime& time) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw BackupError("无法创建备份");
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(buffer);
        throw BackupError("无法创建备份");
    }
    for (const Entry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        const zip_int64_t index = source ? zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            zip_discard(zip);
            zip_source_free(buffer);
            throw BackupError("无法写入备份");
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        zip_file_set_mtime(zip, zip_uint64_t(index), time_t(time.toSecsSinceEpoch()), 0);
    }
    // An archive without entries is still a zip file: libzip writes nothing for it, so it is made here.
    if (entries.empty()) {
        zip_discard(zip);
        zip_source_free(buffer);
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        throw BackupError("无法写入备份");
    }
    QByteArray bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

void forEachEntry(const QByteArray& zipBytes, const std::function<bool(const QString& name)>& wanted,
                  const std::function<void(const Entry&)>& take) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source) zip_source_free(source);
        throw BackupError("不是有效的备份文件");
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip, &zip_discard);
    // The sizes are checked before anything is unpacked, so that a small archive that claims to hold gigabytes
    // costs nothing; each read then stops where its entry said it ends.
    std::vector<std::pair<zip_uint64_t, zip_stat_t>> chosen;
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/') || !wanted(name)) continue;  // a folder, or nothing a restore reads
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > largestEntry)
            throw BackupError((u"备份中的 "_qs + name + u" 过大"_qs).toStdString());
        total += stat.size;
        if (total > largestRestore) throw BackupError("备份解压后过大");
        chosen.emplace_back(zip_uint64_t(i), stat);
    }
    for (const auto& [index, stat] : chosen) {
        const QString name = QString::fromUtf8(stat.name);
        const auto damaged = [&](const QString& why) {
            return BackupError((u"备份中的 "_qs + name + u" 已损坏"_qs + why).toStdString());
        };
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip, index, 0), &zip_fclose);
        if (!file) throw damaged({});
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_uint64_t got = 0;
        // Reading on to the end is what checks the checksum, and finds an entry longer than it says.
        for (;;) {
            char probe;
            const bool full = got == stat.size;
            const zip_int64_t n =
                full ? zip_fread(file.get(), &probe, 1) : zip_fread(file.get(), bytes.data() + got, stat.size - got);
            if (n < 0) {
                const bool checksum = zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_CRC;
                throw damaged(checksum ? u"(校验和不符)"_qs : QString());
            }
            if (n == 0) break;
            if (full) throw damaged(u"(比记录的更长)"_qs);
            got += zip_uint64_t(n);
        }
        if (got != stat.size) throw damaged(u"(比记录的更短)"_qs);
        take({name, std::move(bytes)});
    }
}

std::vector<Entry> entriesOf(const QByteArray& zipBytes) {
    std::vector<Entry> entries;
    forEachEntry(zipBytes, [](const QString&) { return true; }, [&](const Entry& entry) { entries.push_back(entry); });
    return entries;
}

QByteArray writeDay(QDate day, const std::vector<Entry>& entries) {
    // What cannot be restored is not written: the bounds are the restore's.
    zip_uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (zip_uint64_t(entry.bytes.size()) > largestEntry)
            throw BackupError((u"备份中的 "_qs + entry.name + u" 过大, 无法恢复"_qs).toStdString());
        total += zip_uint64_t(entry.bytes.size());
    }
    if (total > largestRestore) throw BackupError("资料库过大, 备份无法恢复");
    const QByteArray bytes = archive(entries, QDateTime::currentDateTime());
    const QString path = fileOf(day);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw BackupError("无法创建备份文件夹");
    QSaveFile file(path);  // written beside the day's file and renamed into place
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw BackupError((u"无法写入 "_qs + path + u": "_qs + WriteFailure::of(file)).toStdString());
    return bytes;
}

QString asideName(const QString& name, const std::function<bool(const QString&)>& taken) {
    const qsizetype dot = name.indexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = stem + u" ("_qs + QString::number(n) + u')' + rest;
        if (!taken(candidate)) return candidate;
    }
}

Task<> restore(QByteArray zip, bool onlyRules) {
    auto staged = co_await inBackground(
        [zip = std::move(zip), onlyRules] { return std::make_shared<Staged>(stage(zip, onlyRules)); });
    std::exception_ptr failure;
    try {
        co_await commit(staged);
    } catch (...) {
        failure = std::current_exception();
    }
    // The records of a large archive are let go beside the event loop, and the heap gives the room back.
    co_await inBackground([staged = std::move(staged)]() mutable {
        staged.reset();
        FreedMemory::giveBack();
    });
    if (failure) std::rethrow_exception(failure);
}

namespace {

bool holdsLibrary(const std::vector<Entry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.name == u"rule.json" || entry.name == u"favorite.json" || entry.name == u"history.json";
    });
}

// What a backup wrote: its bytes, for the upload, and the name the day's earlier archive was kept under, if it
// was.
struct Written {
    QByteArray bytes;
    QString keptAs;
};

// Writes the day's backup. The day's archive may have come from another computer, from before a reinstall or
// from a restore that has not yet run: where it holds a record that the new one lacks, an automatic backup
// leaves it alone and writes nothing, and one asked for keeps it under a name beside it. A file there that
// cannot be read as a backup counts as holding what nothing else does.
std::optional<Written> writeBackup(QDate today, bool autoBackup) {
    std::vector<Entry> entries = contents();
    if (autoBackup && !holdsLibrary(entries)) return std::nullopt;
    Written written;
    const QString path = fileOf(today);
    if (QFileInfo::exists(path)) {
        std::optional<Held> earlier;
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) {
            try {
                earlier = identifiers(stage(existing.readAll(), false));
            } catch (const BackupError&) {
            }
            existing.close();
        }
        // Compared with it, the new entries are read as a restore reads them: one that would not restore fails.
        const bool lacks = !earlier || lacksAny(*earlier, identifiers(entries));
        if (lacks) {
            if (autoBackup) return std::nullopt;
            const QDir folder(QFileInfo(path).absolutePath());
            written.keptAs =
                asideName(QFileInfo(path).fileName(), [&](const QString& name) { return folder.exists(name); });
            QFile earlier(path);
            if (!earlier.rename(folder.filePath(written.keptAs)))
                throw BackupError((u"无法保留今天较早的备份: "_qs + earlier.errorString()).toStdString());
        }
    }
    written.bytes = writeDay(today, entries);
    return written;
}

}  // namespace

Task<> backup(bool autoBackup) {
    // The day whose automatic backup is under way, until its day is stored: a second shelf that starts
    // meanwhile (the home screen lays itself out anew) would otherwise write and announce it twice.
    static QString automaticDay;
    std::optional<Written> uploaded;
    const QDate today = QDate::currentDate();  // the upload names the same day, also past midnight
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    try {
        auto& record = AppDataUniqueMange::appDataUnique();
        if (!record) throw BackupError("设置未加载");
        if (autoBackup && (!record->autoBackup.value_or(true) || record->backupLastDay == day || automaticDay == day))
            co_return;
        if (autoBackup) automaticDay = day;
        // Reading the stores, packing and writing all happen beside the event loop, on a connection of their own.
        Store::Database* database = DataBaseUtils::db();
        if (!database) throw BackupError("数据库未打开");
        std::optional<Written> written =
            co_await inBackground([today, database, autoBackup]() -> std::optional<Written> {
                const Store::BackgroundReader reader(*database);
                std::optional<Written> result = writeBackup(today, autoBackup);
                FreedMemory::giveBack();
                return result;
            });
        if (!written) {  // nothing worth keeping, or the day's archive holds more: silence, and a later start looks
            automaticDay.clear();
            co_return;
        }
        Utils::toast(QStringLiteral("备份成功"));
        if (!written->keptAs.isEmpty())
            Utils::toast(u"今天较早的备份含有本资料库没有的记录, 已保留为 "_qs + written->keptAs);
        AppDataUnique changed = *AppDataUniqueMange::appDataUnique();
        changed.backupLastDay = day;
        co_await AppDataUniqueMange::update(changed);
        if (autoBackup) automaticDay.clear();
        uploaded = std::move(written);
    } catch (const std::exception& error) {
        if (autoBackup) automaticDay.clear();  // a later start tries again
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The same bytes go to the WebDAV server, when one is set up.
    if (uploaded) co_await WebDavBackup::upload(std::move(uploaded->bytes), today, autoBackup);
}

}  // namespace Backup
