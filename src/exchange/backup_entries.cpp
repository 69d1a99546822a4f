#include "exchange/backup_entries.h"

#include "database/app_data_unique_mange.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/novel_content_filter.h"
#include "model/field_json.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace Backup {

namespace {

const QString bookMarks = QStringLiteral("bookMark.json");
const QString contentFilters = QStringLiteral("contentFilter.json");
const QString settings = QStringLiteral("setting.json");
const QString localBooks = QStringLiteral("localBook.json");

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
    if (!parsed.is_array()) throw std::runtime_error("格式不正确");
    return parsed;
}

template <Record T>
std::vector<T> recordsOf(const QByteArray& bytes, T blank) {
    std::vector<T> records;
    for (const Json& element : parsedArray(bytes)) {
        if (!element.is_object()) continue;
        T record = blank;
        FieldJson::read(element, record, FieldJson::Mode::Lenient);
        records.push_back(std::move(record));
    }
    return records;
}

Task<std::int64_t> restoreSettings(QByteArray bytes) {
    const Json object = JsonText::parse(QByteArrayView(bytes));
    if (!object.is_object()) throw std::runtime_error("格式不正确");
    AppDataUnique archived;
    FieldJson::read(object, archived, FieldJson::Mode::Lenient);
    auto& current = AppDataUniqueMange::appDataUnique();
    if (!current) throw std::runtime_error("设置未加载");
    AppDataUnique restored = *current;
    forEachField<AppDataUnique>([&](const auto& entry) {
        if constexpr (requires { entry.member; })
            if (!staysOnMachine(entry.name, entry.flags) && object.contains(std::string(entry.name)))
                restored.*entry.member = archived.*entry.member;
    });
    co_await AppDataUniqueMange::update(restored);
    // The archive's groups join this library's, in the archive's order; the group shown stays.
    if (archived.favoriteDisplayGroup) {
        Json groups;
        try {
            groups = JsonText::parse(*archived.favoriteDisplayGroup);
        } catch (const JsonText::ParseError&) {
        }
        if (groups.is_object())
            for (const QString& group : FavoriteGroupModel::fromJson(groups).groups.value_or(QStringList()))
                co_await AppDataUniqueMange::addFavoriteGroup(group);
    }
    co_return 1;
}

}  // namespace

bool isExtra(const QString& name) {
    return name == bookMarks || name == contentFilters || name == settings || name == localBooks;
}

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
    add(localBooks,
        arrayOf(database.collection<CacheDataItem>().whereIndexEquals("siteId", CacheDataItemManage::localBook)));
    return entries;
}

Task<std::int64_t> restoreExtra(QString name, QByteArray bytes) {
    const QString failed = name == bookMarks        ? QStringLiteral("恢复书签失败!")
                           : name == contentFilters ? QStringLiteral("恢复内容过滤失败!")
                           : name == settings       ? QStringLiteral("恢复设置失败!")
                                                    : QStringLiteral("恢复本地书籍失败!");
    try {
        Store::Database& database = DataBaseUtils::require();
        if (name == settings) co_return co_await restoreSettings(std::move(bytes));
        if (name == bookMarks) {
            auto records = recordsOf(bytes, BookMarkDataItem::blank());
            const auto count = std::int64_t(records.size());
            co_await database.collection<BookMarkDataItem>().putAll(std::move(records));
            co_return count;
        }
        if (name == contentFilters) {
            auto records = recordsOf(bytes, NovelContentFilter{});
            const auto count = std::int64_t(records.size());
            co_await database.collection<NovelContentFilter>().putAll(std::move(records));
            co_return count;
        }
        // Only local books' chapters come back this way, whatever else an entry of that name holds.
        auto records = recordsOf(bytes, CacheDataItem::blank());
        std::erase_if(records, [](const CacheDataItem& item) {
            return item.siteId != CacheDataItemManage::localBook || item.chapterIndex == Store::nullInt;
        });
        const auto count = std::int64_t(records.size());
        co_await database.collection<CacheDataItem>().putAll(std::move(records));
        co_return count;
    } catch (...) {
        Utils::toast(failed + TaskErrors::describe(std::current_exception()));
        co_return -1;
    }
}

}  // namespace Backup
