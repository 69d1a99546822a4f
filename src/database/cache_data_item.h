// The content cache: fetched chapter content, script values and local-book chapters, one text per key.
#pragma once
#include "database/database.h"
#include "model/field.h"
#include "utils/task.h"

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

// One cached text under a three-part key. Every creator sets all five fields.
struct CacheDataItem {
    static constexpr std::string_view schemaName = "CacheDataItem";

    QString siteId;                 // the site rule's siteId, a script's key, or "localBook"
    QString searchUrl;              // the work's address, empty for a script value, a local book's path
    std::int64_t time = 0;          // when stored, milliseconds since the epoch
    std::int64_t chapterIndex = 0;  // the chapter's index; 0 for a script value
    QString content;                // JSON text

    std::int64_t recordId() const { return idOf(siteId, searchUrl, chapterIndex); }
    // The identifier that users build from their own values to look a record up.
    static std::int64_t idOf(const QString& siteId, const QString& searchUrl, std::int64_t chapterIndex);

    // What a read puts where the stored form holds nothing: empty texts, the null marker.
    static CacheDataItem blank() {
        CacheDataItem item;
        item.time = Store::nullInt;
        item.chapterIndex = Store::nullInt;
        return item;
    }

    bool operator==(const CacheDataItem&) const = default;
};

template <>
inline const auto fieldsOf<CacheDataItem> = std::tuple{
    Field{"siteId", &CacheDataItem::siteId, Indexed},
    Field{"searchUrl", &CacheDataItem::searchUrl},
    Field{"time", &CacheDataItem::time},
    Field{"chapterIndex", &CacheDataItem::chapterIndex},
    Field{"content", &CacheDataItem::content},
};

class CacheDataItemManage {
public:
    CacheDataItemManage() = delete;

    // The siteId of imported local books' chapters, which clear() keeps.
    static inline const QString localBook = QStringLiteral("localBook");

    // A local book's picture k is kept once, as the record of chapter index -1 - k under the book's path,
    // whose content is a JSON array of its data address; its chapters show it by the address
    // "localbook:" and that record's id.
    static std::int64_t localPictureIndex(std::int64_t k) { return -1 - k; }
    static QString localPictureAddress(const QString& path, std::int64_t k);
    // The record id of such an address; none for any other address.
    static std::optional<std::int64_t> localPictureRecord(QStringView address);

    // Throws while no database is open.
    static Store::Collection<CacheDataItem>& collection();

    // Writes complete after the commit and raise when the write fails; they do nothing
    // while no database is open.
    static Task<> update(CacheDataItem item);
    // Every cached chapter of one work: siteId and searchUrl equal, case-sensitively.
    static Task<> deleteCache(QString siteId, QString searchUrl);
    // Re-keys the cached chapters of one work in one write: chapter i of (siteId, fromUrl) becomes chapter
    // moved(i) of (siteId, toUrl); a chapter that `moved` leaves out is deleted. For a work whose url
    // changed, or whose chapter list was reversed or reloaded in another order.
    static Task<> moveChapters(QString siteId, QString fromUrl, QString toUrl,
                               std::function<std::optional<std::int64_t>(std::int64_t)> moved);
    // The same inside a write of the caller's, beside other changes that must commit with it.
    static void moveChapters(Store::WriteTransaction& tx, const QString& siteId, const QString& fromUrl,
                             const QString& toUrl,
                             const std::function<std::optional<std::int64_t>(std::int64_t)>& moved);
    // Named `remove` because `delete` is a keyword in C++.
    static Task<> remove(std::int64_t id);

    // Reads fail while no database is open.
    static Task<std::optional<CacheDataItem>> get(std::int64_t id);
    static std::optional<CacheDataItem> getSync(std::int64_t id);

    // Start one transaction and complete at once, before it has run; its failure goes to
    // the task error handler. Fail at once while no database is open.
    static Task<> clear();         // everything but local books' content
    static Task<> clearAndWait();  // the same, completing after the commit
    static Task<> clearLocal();    // local books' content only
};
