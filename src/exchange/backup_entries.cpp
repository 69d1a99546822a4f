/*
 * Turns the stores outside the four basic entries into backup entries, and reads such entries
 * back. On the way out, records become compact JSON arrays, the settings one object, and local
 * books' chapters a run of size-bounded parts. On the way in, stageExtra only parses and appends
 * to the caller's Staged, so a throw leaves the library untouched. The settings are held there as
 * raw JSON and are merged later against the record then in use, through restoredSettings and
 * archivedGroups.
 */
#include "exchange/backup_entries.h"

#include "database/data_base.h"
#include "model/favorite_group.h"
#include "model/field_json.h"
#include "utils/input_limits.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace Backup {

namespace {

const QString bookMarks = QStringLiteral("bookMark.json");
const QString contentFilters = QStringLiteral("contentFilter.json");
const QString settings = QStringLiteral("setting.json");
const QString localBooks = QStringLiteral("localBook.json");

// Unindented UTF-8. The replace handler swaps invalid UTF-8 in a stored string for U+FFFD, where
// the default handler would throw and one bad string would cost the whole backup.
QByteArray compact(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

template <Record T>
Json arrayOf(const std::vector<T>& records) {
    Json array = Json::array();
    for (const T& record : records) array.push_back(FieldJson::write(record, FieldJson::Drop::Null));
    return array;
}

// What of the settings record stays on this machine: its secrets, the schema version of this library, and
// the group list, which a restore merges instead.
bool staysOnMachine(std::string_view name, unsigned flags) {
    return (flags & Secret) || name == "dbVersion" || name == "favoriteDisplayGroup";
}

// The group list is written although staysOnMachine names it: archivedGroups reads it from this
// object so that a restore can merge it.
Json settingsEntry(const AppDataUnique& record) {
    Json object = FieldJson::write(record, FieldJson::Drop::Null);
    forEachField<AppDataUnique>([&](const auto& entry) {
        if constexpr (requires { entry.flags; })
            if ((entry.flags & Secret) || entry.name == "dbVersion") object.erase(std::string(entry.name));
    });
    return object;
}

Json parsedArray(const QByteArray& bytes) {
    Json parsed = JsonText::parse(QByteArrayView(bytes));
    if (!parsed.is_array()) throw BackupError("格式不正确");
    return parsed;
}

// Null elements stand for nothing; any other element that is no object is a damaged entry.
template <Record T>
void readRecords(const QByteArray& bytes, T blank, std::vector<T>& into) {
    for (const Json& element : parsedArray(bytes)) {
        if (element.is_null()) continue;
        if (!element.is_object()) throw BackupError("记录不能是" + FieldJson::kindOf(element));
        // Each record starts from a copy of `blank`, so nothing read for one element carries over
        // into the next.
        T record = blank;
        FieldJson::read(element, record, FieldJson::Mode::Lenient);
        into.push_back(std::move(record));
    }
}

// The local books' chapters as parts of whole records, each at most localBookPartSize of text unless one
// chapter alone is longer.
void addLocalBooks(std::vector<Entry>& entries, const std::vector<CacheDataItem>& chapters) {
    // `part` is either empty or an open array, "[" with its chapters, that still needs its "]".
    QByteArray part;
    int number = 0;
    const auto close = [&] {
        if (part.isEmpty()) return;
        part += ']';
        entries.push_back(
            {number ? u"localBook-"_qs + QString::number(number) + u".json"_qs : localBooks, std::move(part)});
        // A moved-from array has no promised content, and isEmpty() decides whether the next
        // chapter opens a new part.
        part = QByteArray();
        ++number;
    };
    for (const CacheDataItem& chapter : chapters) {
        const QByteArray text = compact(FieldJson::write(chapter, FieldJson::Drop::Null));
        // The 2 stands for the brackets around a chapter alone in its part. A longer one is
        // refused now, since a restore could not unpack its entry.
        if (qint64(text.size()) + 2 > qint64(InputLimits::largestArchiveEntry))
            throw BackupError("本地书籍的一章过大,无法备份");
        // The 1 is the comma. With 60 MiB in the part, a chapter of 5 MiB would pass the 64 MiB
        // bound, so the part is closed and the chapter opens the next. An empty part is never
        // closed, which lets one chapter longer than the bound stand alone.
        if (!part.isEmpty() && part.size() + text.size() + 1 > localBookPartSize) close();
        part += part.isEmpty() ? '[' : ',';
        part += text;
    }
    // The last part is still open here; without any chapters this does nothing.
    close();
}

}  // namespace

bool isExtra(const QString& name) {
    // Numbers run from 1 to 999999 without leading zeros, so "localBook-0.json" and
    // "localBook-01.json" are not recognised.
    static const QRegularExpression localBookPart(QStringLiteral("^localBook-[1-9][0-9]{0,5}\\.json$"));
    return name == bookMarks || name == contentFilters || name == settings || name == localBooks ||
           localBookPart.match(name).hasMatch();
}

// Tests the prefix only, so it relies on names that isExtra accepts; other entries are their own
// group.
QString entryGroupOf(const QString& name) { return name.startsWith(u"localBook") ? localBooks : name; }

std::vector<Entry> extraEntries() {
    std::vector<Entry> entries;
    const auto add = [&](const QString& name, const Json& value) {
        if (!value.empty()) entries.push_back({name, compact(value)});
    };
    Store::Database& database = DataBaseUtils::require();
    add(bookMarks, arrayOf(database.collection<BookMarkDataItem>().all()));
    add(contentFilters, arrayOf(database.collection<NovelContentFilter>().all()));
    if (const auto record = database.collection<AppDataUnique>().get(AppDataUnique::fixedRecordId))
        add(settings, settingsEntry(*record));
    addLocalBooks(entries,
                  database.collection<CacheDataItem>().whereIndexEquals("siteId", CacheDataItemManage::localBook));
    return entries;
}

// The last branch takes any name left over, so callers must have checked isExtra first. Records
// are appended, which lets the parts of the local books add up; a second settings object replaces
// the first.
void stageExtra(const QString& name, const QByteArray& bytes, Staged& staged) {
    if (name == settings) {
        auto object = std::make_shared<Json>(JsonText::parse(QByteArrayView(bytes)));
        if (!object->is_object()) throw BackupError("格式不正确");
        staged.settings = std::move(object);
    } else if (name == bookMarks) {
        readRecords(bytes, BookMarkDataItem::blank(), staged.bookMarks);
    } else if (name == contentFilters) {
        readRecords(bytes, NovelContentFilter{}, staged.contentFilters);
    } else {
        // Only local books' chapters come back this way, whatever else an entry of that name holds.
        const std::size_t before = staged.localBooks.size();
        readRecords(bytes, CacheDataItem::blank(), staged.localBooks);
        const auto foreign = [](const CacheDataItem& item) {
            return item.siteId != CacheDataItemManage::localBook || item.chapterIndex == Store::nullInt;
        };
        staged.localBooks.erase(
            std::remove_if(staged.localBooks.begin() + std::ptrdiff_t(before), staged.localBooks.end(), foreign),
            staged.localBooks.end());
    }
}

AppDataUnique restoredSettings(const AppDataUnique& current, const Json& object) {
    AppDataUnique archived;
    FieldJson::read(object, archived, FieldJson::Mode::Lenient);
    AppDataUnique restored = current;
    forEachField<AppDataUnique>([&](const auto& entry) {
        // Presence in the object decides, not the value. Null fields are dropped when the entry is
        // written, so a setting that was null in the archive leaves the current one as it is
        // instead of clearing it.
        if constexpr (requires { entry.member; })
            if (!staysOnMachine(entry.name, entry.flags) && object.contains(std::string(entry.name)))
                restored.*entry.member = archived.*entry.member;
    });
    return restored;
}

// The list is JSON text inside a string field, hence the second parse. Text that cannot be read
// gives no groups rather than failing the restore, as the list only adds to the shelf's own.
QStringList archivedGroups(const Json& object) {
    const auto found = object.find("favoriteDisplayGroup");
    if (found == object.end() || !found->is_string()) return {};
    try {
        const Json groups = JsonText::parse(QString::fromStdString(found->get<std::string>()));
        if (groups.is_object()) return FavoriteGroupModel::fromJson(groups).groups.value_or(QStringList());
    } catch (const std::exception&) {
    }
    return {};
}

}  // namespace Backup
