/*
 * Creates, copies and re-sources works, and converts them and their chapters to and from JSON.
 * create() and copyWith() finish in applyDefaults(), while fromJson() fills gaps with defaults of
 * its own. On both routes the creation time is settled before the id, which is hashed from it.
 */
#include "model/search_item.h"

#include "model/field_json.h"
#include "utils/clock.h"
#include "utils/hash.h"

namespace {

QString orNull(const Text& text) { return text.value_or(QStringLiteral("null")); }

std::int64_t computeSearchId(const SearchItem& work, std::int64_t createTime, std::int64_t nowUs) {
    // With no site, the url "/a", createTime 5 and nowUs 7 the key is "null/a5-7". The
    // microseconds give works with the same site, url and creation time different keys when made
    // at different moments.
    const QString key = orNull(work.siteId) + orNull(work.url) + QString::number(createTime) + QLatin1Char('-') +
                        QString::number(nowUs);
    return recordIdHash(key);
}

}  // namespace

// ---- ChapterItem ----

Json ChapterItem::toJson(bool all) const {
    Json object = FieldJson::write(*this, FieldJson::Drop::NullOrBlankText);
    if (!all) {
        // Erasing a member that the drop rule has already left out does nothing.
        object.erase("contentUrl");
        object.erase("cover");
    }
    return object;
}

ChapterItem ChapterItem::fromJson(const Json& object) {
    ChapterItem chapter;
    FieldJson::read(object, chapter, FieldJson::Mode::Strict);
    return chapter;
}

// ---- SearchItem ----

void SearchItem::applyDefaults() {
    fillDefaults(*this);
    // This must precede the id, which dereferences createTime. Only unset members are filled, so
    // an existing id survives.
    if (!createTime) createTime = Clock::nowMs();
    if (!searchId) searchId = computeSearchId(*this, *createTime, Clock::nowUs());
}

SearchItem SearchItem::create(SearchItem fields) {
    fields.applyDefaults();
    return fields;
}

SearchItem SearchItem::copyWith(const Changes& changes) const {
    SearchItem copy = *this;
    // An unset change means "keep", so this method cannot clear a member. A copy also keeps the id
    // it already has, even when createTime changes.
    if (changes.chapters) copy.chapters = changes.chapters;
    if (changes.chaptersCount) copy.chaptersCount = changes.chaptersCount;
    if (changes.createTime) copy.createTime = changes.createTime;
    if (changes.durChapterIndex) copy.durChapterIndex = changes.durChapterIndex;
    copy.applyDefaults();
    return copy;
}

// searchId is not assigned here, so the work keeps its id under the new source although createTime
// is renewed.
void SearchItem::changeTo(const SearchItem& source) {
    createTime = Clock::nowMs();
    updateTime.reset();
    searchUrl = source.searchUrl;
    chapterUrl = source.chapterUrl;
    siteId = source.siteId;
    siteName = source.siteName;
    cover = source.cover;
    name = source.name;
    author = source.author;
    lastChapter = source.lastChapter;
    description = source.description;
    url = source.url;
    tags = source.tags;
    // Neither work's chapters are carried over: the list becomes set but empty, and the count is
    // zeroed to match.
    chapters = ChapterList(std::vector<ChapterItem>{});
    chaptersCount = 0;
    durChapter.reset();
    switchNetworkAdapter = source.switchNetworkAdapter.value_or(false);
    updateFlag = true;
    enableUpdate = true;
    isRedirectToDetail = false;
}

Json SearchItem::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Null); }

SearchItem SearchItem::fromJson(const Json& object) {
    if (!object.is_object()) throw FieldJson::TypeError("作品必须是 JSON 对象");
    // Read once, so all times missing from the object get the same value.
    const std::int64_t now = Clock::nowMs();
    const std::int64_t nowUs = Clock::nowUs();
    SearchItem work;
    FieldJson::read(object, work, FieldJson::Mode::Strict);
    // Missing members that the readers default, unlike the constructor.
    if (!work.createTime) work.createTime = now;
    if (!work.updateTime) work.updateTime = now;
    if (!work.lastReadTime) work.lastReadTime = now;
    if (!work.skipStartEnd) work.skipStartEnd = 0;
    if (!work.enableUpdate) work.enableUpdate = false;
    if (!work.switchNetworkAdapter) work.switchNetworkAdapter = false;
    // An id in the object is kept. Without one, reading the same object again later hashes a
    // different key, because the current microseconds are part of it.
    if (!work.searchId) work.searchId = computeSearchId(work, *work.createTime, nowUs);
    return work;
}

// fromJson() builds the whole work first, so if it throws, this one is unchanged. Members absent
// from the object do not keep their old values.
void SearchItem::loadFromJson(const Json& object) { *this = fromJson(object); }

Json SearchItem::toJsonParse() const {
    // Lists go out as JSON text inside a string, not as arrays: the tags a and b become the text
    // ["a","b"].
    const auto listText = [](const TextList& list) {
        return JsonText::dump(FieldJson::valueToJson(list.value_or(QStringList())));
    };
    Json object = Json::object();
    const auto put = [&](const char* key, const Json& value) {
        if (value.is_null()) return;
        // get_ref() throws for anything but a string, so values passed to put() must be null or
        // text.
        const auto& text = value.get_ref<const std::string&>();
        // "[]" is what listText() gives for an unset or empty list.
        if (text.empty() || text == "[]") return;
        object[key] = value;
    };
    put("title", FieldJson::valueToJson(name));
    put("cover", FieldJson::valueToJson(cover));
    put("author", listText(author));
    put("lastChapter", FieldJson::valueToJson(lastChapter));
    put("desc", FieldJson::valueToJson(description));
    put("tags", listText(tags));
    put("detailUrl", FieldJson::valueToJson(url));
    return object;
}

const std::vector<ChapterItem>& SearchItem::chapterList() const {
    // The result is a reference, so an unset list needs an empty vector that outlives the call.
    static const std::vector<ChapterItem> none;
    const ChapterList& list = *chapters;
    return list ? *list : none;
}

std::vector<ChapterItem>& SearchItem::mutableChapters() {
    ChapterList& list = *chapters;
    // An unset list is created first, so the caller can append through the reference; the list
    // then stays set even if nothing is added.
    if (!list) list.emplace();
    return *list;
}
