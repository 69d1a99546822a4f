// The novel reader's bookmarks: one record per book, holding that book's list.
#pragma once
#include "database/database.h"
#include "model/field.h"
#include "utils/task.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

// One bookmark, embedded in its book's record. Every field may be unset.
struct BookMarkItem {
    static constexpr std::string_view schemaName = "BookMarkItem";

    Int chapterIndex;  // the chapter's index in the work's chapter list
    Int page;          // the reading position inside the chapter
    Text desc;         // the chapter's name
    Text text;         // the bookmark's name, unique within one book

    bool operator==(const BookMarkItem&) const = default;
};

template <>
inline const auto fieldsOf<BookMarkItem> = std::tuple{
    Field{"chapterIndex", &BookMarkItem::chapterIndex},
    Field{"page", &BookMarkItem::page},
    Field{"desc", &BookMarkItem::desc},
    Field{"text", &BookMarkItem::text},
};

// The bookmarks of one book (site, address and site type).
struct BookMarkDataItem {
    static constexpr std::string_view schemaName = "BookMarkDataItem";

    QString siteId;
    QString searchUrl;  // the work's url
    std::int64_t siteType;
    std::int64_t time;                // when the record was created; later changes keep it
    std::vector<BookMarkItem> items;  // in the order they were added

    BookMarkDataItem(QString searchUrl, QString siteId, std::int64_t siteType, std::int64_t time,
                     std::vector<BookMarkItem> items = {})
        : siteId(std::move(siteId)),
          searchUrl(std::move(searchUrl)),
          siteType(siteType),
          time(time),
          items(std::move(items)) {}

    // What a read puts where the stored form holds nothing: empty texts and list, the null marker.
    static BookMarkDataItem blank() { return {QString(), QString(), Store::nullInt, Store::nullInt}; }

    // The key text begins with "CacheDataItem", as stored identifiers always have.
    std::int64_t recordId() const { return idOf(siteId, searchUrl, siteType); }
    static std::int64_t idOf(const QString& siteId, const QString& searchUrl, std::int64_t siteType);

    bool operator==(const BookMarkDataItem&) const = default;
};

template <>
inline const auto fieldsOf<BookMarkDataItem> = std::tuple{
    Field{"siteId", &BookMarkDataItem::siteId},     Field{"searchUrl", &BookMarkDataItem::searchUrl},
    Field{"siteType", &BookMarkDataItem::siteType}, Field{"time", &BookMarkDataItem::time},
    Field{"items", &BookMarkDataItem::items},
};

class BookMarkDataItemManage {
public:
    BookMarkDataItemManage() = delete;

    // Throws while no database is open.
    static Store::Collection<BookMarkDataItem>& collection();

    // Writes complete after the commit and raise when the write fails; they do nothing
    // while no database is open.

    // Stores the whole record, replacing the book's stored list.
    static Task<> update(BookMarkDataItem record);

    // Reads the book's record and appends the bookmark in one transaction, so that quick
    // additions never lose one another. Creates the record, dated now, when the book has
    // none. False when the book already has a bookmark with the same text.
    static Task<bool> addBookMark(QString siteId, QString url, std::int64_t siteType, BookMarkItem item);

    // Removes the book's bookmarks with that text in one transaction and returns how many
    // went. The record stays, with an empty list when none is left.
    static Task<int> removeBookMarks(QString siteId, QString url, std::int64_t siteType, Text text);

    // Throws while no database is open.
    static std::optional<BookMarkDataItem> getSync(std::int64_t id);
    // Inside a write: the bookmarks of a work move to its new address, after any that stand there already.
    static void move(Store::WriteTransaction& tx, const QString& siteId, const QString& fromUrl, std::int64_t siteType,
                     const QString& toUrl);
};
