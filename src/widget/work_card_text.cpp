/*
 * Turns a SearchItem into the strings and flags a work card draws. WorkCardText::of fills the
 * struct through the static helpers and calls those that read the chapter list in shelf mode only.
 * A missing name or description becomes an empty string, while the hero tag writes "null" for a
 * missing part.
 */
#include "widget/work_card_text.h"

#include "model/chapter_road.h"

namespace {

const QString separator = QStringLiteral(" · ");

// Absent values read as "null" in the hero tag, as the detail page writes them.
QString orNull(const Text& text) { return text.value_or(u"null"_qs); }
QString orNull(const Int& number) { return number ? QString::number(*number) : u"null"_qs; }

}  // namespace

QString WorkCardText::unit(const Int& siteType) {
    static const QString units[] = {u"话"_qs, u"首"_qs, u"集"_qs, u"页"_qs, u"章"_qs};
    // The site type is the index into the table, so 2 gives "集"; the range check keeps other codes
    // from reading outside it.
    if (!siteType || *siteType < 0 || *siteType > 4) return {};
    return units[*siteType];
}

namespace {
QString progressWith(const SearchItem& item, std::int64_t index, std::size_t chapters) {
    // A work counts as unread when either the chapter index or the reading time is missing.
    if (!item.durChapterIndex || !item.lastReadTime) return u"未读"_qs;
    const QString per = WorkCardText::unit(item.siteType);
    // The stored index starts at 0: index 11 of 300 with "章" gives "12章/300章".
    return QString::number(index + 1) + per + u'/' + QString::number(chapters) + per;
}
}  // namespace

// For a road that starts at 13 with 12 chapters, index 15 counts as the 3rd of 12. An index in
// none of the roads is counted on the whole list.
QString WorkCardText::progressOf(const SearchItem& item) {
    const auto& chapters = item.chapterList();
    const std::int64_t index = item.durChapterIndex.value_or(0);
    // With roads, the same episodes come once per road: the place and the count are those of the current road.
    for (const ChapterRoad& road : parseRoads(chapters, index))
        if (index >= road.startIndex && index < road.startIndex + std::int64_t(road.chapters.size()))
            return progressWith(item, index - road.startIndex, road.chapters.size());
    return progressWith(item, index, chapters.size());
}

QString WorkCardText::latestChapterOf(const SearchItem& item) {
    const auto& chapters = item.chapterList();
    return chapters.empty() ? QString() : chapters.back().name.value_or(QString());
}

QString WorkCardText::tagsAndAuthorOf(const SearchItem& item) {
    QStringList entries = item.tags.value_or(QStringList());
    const QString authors = item.author.value_or(QStringList()).join(separator);
    // The joined authors go in as one entry: authors A and B with the tags x and "" give "A · B ·
    // x".
    if (!authors.isEmpty()) entries.prepend(authors);
    entries.removeAll(QString());
    return entries.join(separator);
}

QString WorkCardText::heroTagOf(const SearchItem& item) {
    return orNull(item.url) + u',' + orNull(item.createTime) + u',' + orNull(item.name) + u',' + orNull(item.searchId) +
           u'}';
}

WorkCardText WorkCardText::of(const SearchItem& item, bool shelf) {
    WorkCardText text;
    text.shelf = shelf;
    text.name = item.name.value_or(QString());
    text.durChapter = item.durChapter.value_or(QString());
    text.tagsAndAuthor = tagsAndAuthorOf(item);
    text.description = item.description.value_or(QString());
    if (shelf) {
        // Whichever of the two calls throws, progress is written anew with a count of 0, such as
        // "12章/0章" or "未读", and latestChapter stays empty.
        try {
            text.progress = progressOf(item);
            text.latestChapter = latestChapterOf(item);
        } catch (const std::exception&) {
            // A chapter list that cannot be read from the store counts as none; the card still shows.
            text.progress = progressWith(item, item.durChapterIndex.value_or(0), 0);
        }
    }
    text.cover = item.cover.value_or(QString());
    text.heroTag = heroTagOf(item);
    text.siteName = item.siteName.value_or(QString());
    text.updateFlag = item.updateFlag.value_or(false);
    text.switchNetworkAdapter = item.switchNetworkAdapter.value_or(false);
    return text;
}
