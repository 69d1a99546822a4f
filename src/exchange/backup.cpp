#include "exchange/backup.h"

#include "exchange/backup_entries.h"
#include "exchange/webdav.h"

#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "platform/folders.h"
#include "utils/background.h"
#include "utils/input_limits.h"
#include "utils/json.h"
#include "utils/toast.h"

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

std::vector<Entry> entriesOf(const QByteArray& zipBytes) {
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
    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/')) continue;  // a folder
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > largestEntry) throw BackupError("备份中的文件过大");
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip, zip_uint64_t(i), 0), &zip_fclose);
        if (!file) throw BackupError("备份文件已损坏");
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        while (got < zip_int64_t(stat.size)) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, stat.size - zip_uint64_t(got));
            if (n <= 0) throw BackupError("备份文件已损坏");
            got += n;
        }
        entries.push_back({name, std::move(bytes)});
    }
    return entries;
}

QByteArray writeDay(QDate day, const std::vector<Entry>& entries) {
    const QByteArray bytes = archive(entries, QDateTime::currentDateTime());
    const QString path = fileOf(day);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw BackupError("无法创建备份文件夹");
    QSaveFile file(path);  // written beside the day's file and renamed into place
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw BackupError((u"无法写入 "_qs + path + u": "_qs + file.errorString()).toStdString());
    return bytes;
}

namespace {

// How many rules and favourites a set of entries holds; an entry that is no JSON counts nothing.
struct Held {
    std::size_t rules = 0;
    std::size_t favorites = 0;
};

Held heldBy(const std::vector<Entry>& entries) {
    Held held;
    for (const Entry& entry : entries) {
        const QString name = entry.name.section(u'/', -1);
        std::size_t* count = name == u"rule.json" ? &held.rules : name == u"favorite.json" ? &held.favorites : nullptr;
        if (!count) continue;
        try {
            const Json value = JsonText::parse(QByteArrayView(entry.bytes));
            if (value.is_object() || value.is_array())
                *count =
                    std::size_t(std::count_if(value.begin(), value.end(), [](const Json& v) { return !v.is_null(); }));
        } catch (const JsonText::ParseError&) {
        }
    }
    return held;
}

}  // namespace

bool worthWritingAutomatically(const std::vector<Entry>& entries, const QString& path) {
    const bool holdsLibrary = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.name == u"rule.json" || entry.name == u"favorite.json" || entry.name == u"history.json";
    });
    if (!holdsLibrary) return false;
    QFile existing(path);
    if (!existing.exists()) return true;
    // The day's file may have come from another computer, or from before a reinstall: it is replaced only by
    // one that holds at least as much. A file that cannot be read is no one's to replace unasked.
    if (!existing.open(QIODevice::ReadOnly)) return false;
    std::vector<Entry> archived;
    try {
        archived = entriesOf(existing.readAll());
    } catch (const BackupError&) {
        return false;
    }
    const Held before = heldBy(archived);
    const Held now = heldBy(entries);
    return before.rules <= now.rules && before.favorites <= now.favorites;
}

Task<bool> restore(QByteArray zip, bool onlyRules) {
    const std::vector<Entry> entries = co_await inBackground([zip] { return entriesOf(zip); });
    bool whole = true;
    for (const Entry& entry : entries) {
        // An entry's base name decides, wherever it stands in the archive.
        const QString name = entry.name.section(u'/', -1);
        if (onlyRules && name != u"rule.json") continue;
        std::int64_t restored = 0;
        if (name == u"rule.json")
            restored = co_await SiteRuleManage::restore(entry.bytes);
        else if (name == u"history.json")
            restored = co_await HistoryManage::restore(entry.bytes);
        else if (name == u"favorite.json")
            restored = co_await FavoriteManage::restore(entry.bytes);
        else if (name == u"searchKeyWord.json")
            restored = co_await SearchHistoryManage::restore(entry.bytes);
        else if (isExtra(name))
            restored = co_await restoreExtra(name, entry.bytes);
        else
            continue;
        if (restored < 0) whole = false;
    }
    co_return whole;
}

Task<> backup(bool autoBackup) {
    // The day whose automatic backup is under way, until its day is stored: a second shelf that starts
    // meanwhile (the home screen lays itself out anew) would otherwise write and announce it twice.
    static QString automaticDay;
    std::optional<QByteArray> uploaded;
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
        const std::optional<QByteArray> written =
            co_await inBackground([today, database, autoBackup]() -> std::optional<QByteArray> {
                const Store::BackgroundReader reader(*database);
                std::vector<Entry> entries = contents();
                if (autoBackup && !worthWritingAutomatically(entries, fileOf(today))) return std::nullopt;
                return writeDay(today, entries);
            });
        if (!written) {  // nothing worth keeping, or less than the day's file holds: silence, and a later start looks
                         // again
            automaticDay.clear();
            co_return;
        }
        const QByteArray& bytes = *written;
        Utils::toast(QStringLiteral("备份成功"));
        AppDataUnique changed = *AppDataUniqueMange::appDataUnique();
        changed.backupLastDay = day;
        co_await AppDataUniqueMange::update(changed);
        if (autoBackup) automaticDay.clear();
        uploaded = bytes;
    } catch (const std::exception& error) {
        if (autoBackup) automaticDay.clear();  // a later start tries again
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The same bytes go to the WebDAV server, when one is set up.
    if (uploaded) co_await WebDavBackup::upload(*uploaded, today);
}

}  // namespace Backup
