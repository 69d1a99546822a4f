/*
 * Holds one work while its page is open: it loads the detail and the chapters through the site's
 * rule, keeps the stored favourite in step and carries out the page's actions. start finds the
 * rule and passes on to loadData, which decides whether getDetail and getList must run;
 * parseChapters then splits the list into roads, and signals tell the page to read again. Cached
 * chapters are found by site, address and position, so code that changes a work's address or the
 * order of its chapters must also move or delete them.
 */
#include "page/detail/detail_controller.h"

#include "api/analyze_url.h"
#include "api/api_from_rule.h"
#include "api/ecma_regex.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"
#include "http/exception_message.h"
#include "platform/folders.h"
#include "utils/clock.h"
#include "utils/toast.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/work_list_model.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QUrl>
#include <stdexcept>

namespace {

constexpr std::int64_t twelveHoursMs = 12LL * 60 * 60 * 1000;
const QString localBook = QStringLiteral("localBook");

bool isLocal(const SearchItem& work) { return work.siteId == localBook; }

bool blank(const Text& text) { return !text || text->isEmpty(); }
// A list of empty strings counts as blank too, since the joined text is what is tested.
bool blank(const TextList& list) { return !list || list->join(QString()).isEmpty(); }
bool hasRule(const Text& rule) { return rule && !rule->isEmpty(); }

// Matches become the character U+0001, which then serves as the cut. Empty pieces are dropped, so
// a separator at either end adds no blank entry.
QStringList splitLarge(const QString& text) {
    const QChar cut(0x1);
    return APIConst::largeSpaceRegExp().replace(text, QString(cut), true).split(cut, Qt::SkipEmptyParts);
}

// Turns an empty text into none, so that applyDetail does not overwrite a value with nothing.
std::optional<QString> orNone(const Text& text) {
    if (blank(text)) return std::nullopt;
    return text;
}

// The fields that loading a work's detail and chapters changes; what a stored favourite takes from it.
void takeLoaded(SearchItem& stored, const SearchItem& work) {
    // Name, description and group are not copied here: the stored favourite keeps its own.
    stored.chapters = ChapterList(work.chapterList());
    stored.chaptersCount = work.chaptersCount;
    stored.chapterUrl = work.chapterUrl;
    stored.updateTime = work.updateTime;
    stored.durChapterIndex = work.durChapterIndex;
    stored.durChapter = work.durChapter;
    stored.durContentIndex = work.durContentIndex;
    stored.enableUpdate = work.enableUpdate;
    stored.url = work.url;
    stored.author = work.author;
    stored.tags = work.tags;
    stored.cover = work.cover;
}

// Keeps durChapter in step with durChapterIndex, clamped into the list.
void clampPosition(SearchItem& work) {
    const auto& chapters = work.chapterList();
    if (chapters.empty()) return;
    const std::int64_t last = std::int64_t(chapters.size()) - 1;
    // A position past the end moves to the last chapter: index 120 in a list of 100 becomes 99. A
    // missing index becomes 0.
    const std::int64_t index = std::clamp<std::int64_t>(work.durChapterIndex.value_or(0), 0, last);
    // The place inside a chapter means nothing in another one. A missing index also differs from
    // 0, so it resets the place as well.
    if (work.durChapterIndex != index) work.durContentIndex = 0;
    work.durChapterIndex = index;
    work.durChapter = chapters[std::size_t(index)].name.value_or(QString());
}

// Where each cached chapter index of `before` lies in `after`, matched by content address and name.
std::function<std::optional<std::int64_t>(std::int64_t)> chapterMove(const std::vector<ChapterItem>& before,
                                                                     const std::vector<ChapterItem>& after) {
    // emplace keeps the first of equal pairs, so a chapter listed twice in the new list is found
    // at its earlier place.
    std::map<std::pair<QString, QString>, std::int64_t> position;
    for (std::size_t i = 0; i < after.size(); ++i)
        position.emplace(std::pair{after[i].url.value_or(QString()), after[i].name.value_or(QString())},
                         std::int64_t(i));
    std::vector<std::optional<std::int64_t>> moved(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto found =
            position.find(std::pair{before[i].url.value_or(QString()), before[i].name.value_or(QString())});
        if (found != position.end()) moved[i] = found->second;
    }
    // The function owns the table and does not refer to the two lists. With A, B, C before and X,
    // A, C after, 0 gives 1, 1 gives nothing and 2 gives 2; an index outside the old list gives
    // nothing.
    return [moved = std::move(moved)](std::int64_t index) -> std::optional<std::int64_t> {
        if (index < 0 || index >= std::int64_t(moved.size())) return std::nullopt;
        return moved[std::size_t(index)];
    };
}

// Compares only the common length, so a list that merely grew at its end, say from 100 to 103
// chapters, counts as the same and its cached positions stay valid.
bool sameOrder(const std::vector<ChapterItem>& a, const std::vector<ChapterItem>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i].url != b[i].url || a[i].name != b[i].name) return false;
    return true;
}

// Takes the work by value, so the coroutine holds its own copy while it waits. A local book gets
// its rule by site type, as a novel when the type is not set.
Task<std::optional<SiteRule>> ruleOf(SearchItem work) {
    if (isLocal(work)) co_return SiteRuleManage::getLocalRule(work.siteType.value_or(SiteType::novel));
    co_return co_await SiteRuleManage::findSiteRuleWithId(work.siteId);
}

// Deletes a work's cached chapters (never a local book's text) and the players' shared audio cache.
Task<> dropCache(QString siteId, QString url) {
    if (siteId != localBook) co_await CacheDataItemManage::deleteCache(siteId, url);
    QDir audio(Folders::temporary() + QStringLiteral("/audioCache"));
    if (audio.exists()) audio.removeRecursively();
}

// For the destructor's launched task, whose failure nobody could receive. Its strings are copies
// because the controller is gone while it runs.
Task<> dropCacheQuietly(QString siteId, QString url) {
    try {
        co_await dropCache(std::move(siteId), std::move(url));
    } catch (const std::exception&) {
    }
}

}  // namespace

DetailController::DetailController(std::shared_ptr<SearchItem> work, bool needInit, QObject* parent, bool adoptStored)
    : QObject(parent), _work(std::move(work)), _needInit(needInit) {
    _updatesEnabled = _work->enableUpdate.value_or(true);
    // Without a database the page still works, with the work as it was given and no favourite.
    if (DataBaseUtils::db()) {
        if (const auto favorite = FavoriteManage::isFavorite(*_work); favorite && favorite->searchItem) {
            const SearchItem& stored = *favorite->searchItem;
            _work->group = stored.group;
            _favorite = true;
            // The shelf's copy wins for the reading position, the chapters and the player settings
            // only when the caller asks for it; otherwise just the group is taken over.
            if (adoptStored) {
                _work->durContentIndex = stored.durContentIndex;
                _work->lastReadTime = stored.lastReadTime;
                _work->durChapterIndex = stored.durChapterIndex;
                _work->durChapter = stored.durChapter;
                _work->chaptersCount = stored.chaptersCount;
                _work->chapters = ChapterList(stored.chapterList());
                _work->skipStartEnd = stored.skipStartEnd;
                _work->enableUpdate = stored.enableUpdate;
                _work->switchNetworkAdapter = stored.switchNetworkAdapter;
                _work->playerSpeed = stored.playerSpeed;
                _work->updateFlag = stored.updateFlag;
                _work->updateTime = stored.updateTime;
            }
        }
        FavoriteManage::collection().watch(this, [this] { refreshFavorite(); });
    }
    // Runs after the stored chapters and position are adopted, since the roads are built from
    // them.
    parseChapters();
}

// Leaving the page drops the cached chapters of a work that is not on the shelf. Local books are
// left out, and so are controllers made without needInit.
DetailController::~DetailController() {
    if (!_needInit || !DataBaseUtils::db() || isLocal(*_work)) return;
    // Starts as true, so a failed lookup counts as a favourite and nothing is deleted.
    bool favorite = true;
    try {
        favorite = FavoriteManage::isFavorite(*_work).has_value();
    } catch (const std::exception&) {
    }
    if (!favorite) launch(dropCacheQuietly(_work->siteId.value_or(QString()), _work->url.value_or(QString())));
}

// Asks the store again and emits only on a real change, so it may be called after any action. A
// failed lookup counts as not being a favourite.
void DetailController::refreshFavorite() {
    bool favorite = false;
    try {
        favorite = FavoriteManage::isFavorite(*_work).has_value();
    } catch (const std::exception&) {
    }
    if (favorite == _favorite) return;
    _favorite = favorite;
    Q_EMIT favoriteChanged();
}

Task<std::optional<SiteRule>> DetailController::readRule() const { return ruleOf(*_work); }

// Sets the rule and the missing flag together and emits ruleChanged in both cases, so the page can
// also show that the rule is gone.
Task<bool> DetailController::findRule() {
    _siteRule = co_await whileAlive(this, readRule());
    _ruleMissing = !_siteRule;
    Q_EMIT ruleChanged();
    if (_ruleMissing) Utils::toast(QStringLiteral("规则不存在"));
    co_return !_ruleMissing;
}

Task<> DetailController::start() {
    if (!_needInit) co_return;
    if (co_await findRule()) co_await loadData(false);
}

// This flag and the one for chapters share loadingChanged. It is emitted only on a change, so the
// repeated resets in getList and loadData cause no extra signals.
void DetailController::setLoading(bool loading) {
    if (_loading == loading) return;
    _loading = loading;
    Q_EMIT loadingChanged();
}

void DetailController::setChaptersLoading(bool loading) {
    if (_chaptersLoading == loading) return;
    _chaptersLoading = loading;
    Q_EMIT loadingChanged();
}

Task<> DetailController::loadData(bool force) {
    // The rule went while the page was open: say so and stop, rather than spin.
    if (!_siteRule && !co_await findRule()) co_return;
    setLoading(true);
    try {
        // Holds a detail that does not change the address; it is awaited after the chapters have
        // been dealt with.
        std::optional<Task<>> detail;
        // The detail is read when checkDetailRule asks for it or the caller forces it, but not for
        // a work marked as redirecting to its detail.
        if ((checkDetailRule(_siteRule, *_work) || force) && !_work->isRedirectToDetail.value_or(false)) {
            // A detail that brings a new address comes first: the chapters are read from there.
            if (_siteRule->detailRule && hasRule(_siteRule->detailRule->url))
                co_await getDetail();
            else
                detail.emplace(whileAlive(this, getDetail()));
        }
        // A work with neither chapters nor a known latest chapter gets its list at once. Otherwise
        // an unforced load reads the list only when it was read before, is due again and updates
        // are on.
        const bool noChapters = _work->chapterList().empty() && blank(_work->lastChapter);
        if (noChapters || force)
            co_await getList(force);
        else if (_work->updateTime && isNeedUpdate(*_work) && _updatesEnabled)
            co_await getList(false);
        if (detail) co_await std::move(*detail);
    } catch (const std::exception&) {
        // Cleared before the error goes on, or the page would stay in its loading state.
        setLoading(false);
        throw;
    }
    parseChapters();
    setLoading(false);
}

// Errors end in a toast here and are not thrown on, so loadData still goes on to the chapters when
// the detail fails.
Task<> DetailController::getDetail() {
    try {
        // Read anew on each load, so a rule edited while the page is open takes effect.
        const auto rule = co_await whileAlive(this, readRule());
        if (!rule) {
            Utils::toast(QStringLiteral("规则不存在,获取详情失败"));
            co_return;
        }
        // Copied before applyDetail, which may change the address; the favourite and the cache are
        // still stored under the old one and can only be found by it.
        const SearchItem before = *_work;
        const DetailResult result = co_await whileAlive(this, APIFromRule(*rule).detail(_work->toJsonParse()));
        if (result.data) {
            applyDetail(*_work, *result.data);
            if (before.url != _work->url) {
                // The work's identity moved: its favourite and its cached text go with it.
                co_await whileAlive(this, updateSearchItem(before));
                co_await whileAlive(this, CacheDataItemManage::moveChapters(
                                              before.siteId.value_or(QString()), before.url.value_or(QString()),
                                              _work->url.value_or(QString()),
                                              [](std::int64_t index) -> std::optional<std::int64_t> { return index; }));
            } else {
                co_await whileAlive(this, updateSearchItem());
            }
        }
        // Kept apart from the work: cover(), authors(), tags() and description() prefer these and
        // fall back on the work's own fields.
        _detailDesc = _work->description;
        _detailCover = _work->cover;
        _detailTags = _work->tags;
        _detailAuthor = _work->author;
        Q_EMIT workChanged();
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("加载详情") + Utils::getExceptionMessage(error));
    }
}

// Reads the chapter list when it is due or forced. In both cases it ends by parsing the roads
// again, because the reading position may have moved meanwhile.
Task<> DetailController::getList(bool force) {
    try {
        _siteRule = co_await whileAlive(this, readRule());
        // Asked here again because openCurrent calls this without checking first; a list read an
        // hour ago is then only parsed.
        if (isNeedUpdate(*_work) || force) {
            if (!_siteRule) {
                _ruleMissing = true;
                Q_EMIT ruleChanged();
                Utils::toast(QStringLiteral("规则不存在,获取目录失败"));
                // This path returns before the resets at the end, so it clears the flag itself.
                setLoading(false);
                co_return;
            }
            setChaptersLoading(true);
            const ChaptersResult result =
                co_await whileAlive(this, APIFromRule(*_siteRule).chapter(_work->toJsonParse()));
            // A missing or empty answer leaves the old list and its update time alone, so the list
            // stays due and a later call tries again.
            if (result.data && !result.data->empty()) {
                // A copy, since the next statement replaces the list that it is compared with.
                std::vector<ChapterItem> before = _work->chapterList();
                _work->chapters = result.data;
                _work->chapterUrl = result.lastPageUrl;
                _work->chaptersCount = std::int64_t(result.data->size());
                _work->updateTime = Clock::nowMs();
                if (!_work->durChapterIndex) _work->durChapterIndex = 0;
                if (!before.empty() && !sameOrder(before, *result.data)) {
                    // Cached text is keyed by position: it follows its chapter to where it now stands.
                    co_await whileAlive(this, CacheDataItemManage::moveChapters(
                                                  _work->siteId.value_or(QString()), _work->url.value_or(QString()),
                                                  _work->url.value_or(QString()), chapterMove(before, *result.data)));
                }
                co_await whileAlive(this, updateSearchItem());
            }
        }
        parseChapters();
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("加载目录") + Utils::getExceptionMessage(error));
    }
    // Placed after the try block, so that both success and a shown error end the loading state.
    setLoading(false);
    setChaptersLoading(false);
}

// Rebuilds the roads from the current list and the reading position. Call it after either changes,
// or the page and the drawer show the old split.
void DetailController::parseChapters() {
    _roadSource = _work->chapterList();
    _roads = ::parseRoads(_roadSource, _work->durChapterIndex.value_or(0));
    // -1 means that there are no roads. Otherwise the first road is shown, unless one of them
    // holds the current chapter: if only the second does, the result is 1. A road picked by hand
    // is replaced by this choice.
    _currentRoad = _roads.empty() ? -1 : 0;
    for (std::size_t i = 0; i < _roads.size(); ++i) {
        if (_roads[i].currentRoadIndex != -1) {
            _currentRoad = int(i);
            break;
        }
    }
    Q_EMIT chaptersChanged();
}

// Changes only which road is shown; the reading position stays where it is.
void DetailController::setCurrentRoad(int road) {
    if (road < 0 || road >= int(_roads.size()) || road == _currentRoad) return;
    _currentRoad = road;
    Q_EMIT chaptersChanged();
}

// The shown road's own count, or the stored count, which is known even before a list is loaded.
std::int64_t DetailController::chapterCount() const {
    if (_currentRoad >= 0) return std::int64_t(_roads[std::size_t(_currentRoad)].chapters.size());
    return _work->chaptersCount.value_or(0);
}

// Before a list is loaded the work's own latest chapter is used, then the last of the shown road,
// then the last of the whole list. A road must hold at least one chapter for back().
QString DetailController::latestChapter() const {
    if (_roadSource.empty()) return _work->lastChapter.value_or(QString());
    if (_currentRoad >= 0) return _roads[std::size_t(_currentRoad)].chapters.back().name.value_or(QString());
    return _roadSource.back().name.value_or(QString());
}

QString DetailController::cover() const {
    if (!blank(_detailCover)) return *_detailCover;
    return _work->cover.value_or(QString());
}

QStringList DetailController::authors() const {
    if (_detailAuthor && !_detailAuthor->isEmpty()) return *_detailAuthor;
    return _work->author.value_or(QStringList());
}

QStringList DetailController::tags() const {
    if (_detailTags && !_detailTags->isEmpty()) return *_detailTags;
    return _work->tags.value_or(QStringList());
}

QString DetailController::description() const {
    if (!blank(_detailDesc)) return *_detailDesc;
    return _work->description.value_or(QString());
}

// Updates that are switched off win over everything else, even an empty list; an unset switch
// counts as on.
bool DetailController::isNeedUpdate(const SearchItem& item) {
    if (item.enableUpdate && !*item.enableUpdate) return false;
    if (!item.updateTime) return true;
    const std::int64_t elapsed = Clock::nowMs() - *item.updateTime;
    // A list read exactly 12 hours ago is due. A negative age means that the clock was set back,
    // and counts as due, or the list could wait for a long time.
    if (elapsed >= twelveHoursMs || elapsed < 0) return true;
    return item.chapterList().empty();
}

// True when the rule can supply a field that the work lacks. A rule with an address asks for the
// detail whatever the work already has.
bool DetailController::checkDetailRule(const std::optional<SiteRule>& rule, const SearchItem& item) {
    if (!rule || !rule->detailRule) return false;
    const DetailRule& detail = *rule->detailRule;
    if (hasRule(detail.author) && blank(item.author)) return true;
    if (hasRule(detail.cover) && blank(item.cover)) return true;
    if (hasRule(detail.desc) && blank(item.description)) return true;
    if (hasRule(detail.tags) && blank(item.tags)) return true;
    return hasRule(detail.url);
}

// Only fields with text replace the work's own: a detail with an empty title and a cover changes
// the cover and keeps the name.
void DetailController::applyDetail(SearchItem& item, const DetailItem& detail) {
    if (const auto title = orNone(detail.title)) item.name = title;
    if (const auto desc = orNone(detail.desc)) item.description = desc;
    if (const auto cover = orNone(detail.cover)) item.cover = cover;
    if (const auto chapter = orNone(detail.chapter)) item.lastChapter = chapter;
    if (const auto url = orNone(detail.detailUrl)) item.url = url;
    if (const auto author = orNone(detail.author)) item.author = splitLarge(*author);
    if (const auto tags = orNone(detail.tags)) item.tags = splitLarge(*tags);
}

Task<> DetailController::updateSearchItem(std::optional<SearchItem> storedAs) {
    if (!DataBaseUtils::db()) co_return;
    // The favourite is looked up by the work as it was stored. After a change of address the
    // caller must pass the earlier work, because the current one would not find it.
    const SearchItem key = storedAs ? *storedAs : *_work;
    // The change works on this copy, so it does not reach into the controller while the write is
    // under way.
    const SearchItem loaded = *_work;
    co_await whileAlive(this,
                        FavoriteManage::modify(key, [loaded](SearchItem& stored) { takeLoaded(stored, loaded); }));
}

// Asks only the store, so unlike readRule it does not give a local book its own rule.
Task<std::optional<SiteRule>> DetailController::storedRule() const {
    return SiteRuleManage::findSiteRuleWithId(_work->siteId.value_or(QString()));
}

Task<> DetailController::deleteCache(bool showToast) {
    try {
        // For a local book only the audio cache goes, since dropCache leaves its text alone.
        co_await whileAlive(this, dropCache(_work->siteId.value_or(QString()), _work->url.value_or(QString())));
        if (showToast) Utils::toast(QStringLiteral("清理完成"));
    } catch (const std::exception& error) {
        if (showToast) Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
    }
}

Task<> DetailController::saveEdited(SearchItem before) {
    // A work that is not on the shelf has no stored copy to change; its edits live only in the
    // page's object.
    if (!_favorite || !DataBaseUtils::db()) co_return;
    const SearchItem edited = *_work;
    // One write: the stored favourite takes the edited fields, keeping what the shelf stored (its group and
    // place), and under a new address its cached chapters, history entry and bookmarks move with it. An address
    // that another favourite has is refused, and the page shows the work as it was.
    try {
        co_await whileAlive(this, DataBaseUtils::require().write([before, edited](Store::WriteTransaction& tx) {
            const bool found = FavoriteManage::modify(tx, before, [&edited](SearchItem& stored) {
                stored.name = edited.name;
                stored.url = edited.url;
                stored.cover = edited.cover;
                stored.description = edited.description;
                stored.tags = edited.tags;
                stored.author = edited.author;
            });
            // With no such favourite, or with the same address, nothing is keyed differently and
            // nothing needs to move.
            if (!found || before.url == edited.url) return;
            const QString siteId = before.siteId.value_or(QString());
            const QString to = edited.url.value_or(QString());
            CacheDataItemManage::moveChapters(tx, siteId, before.url.value_or(QString()), to,
                                              [](std::int64_t index) { return std::optional(index); });
            HistoryManage::move(tx, before, to);
            BookMarkDataItemManage::move(tx, siteId, before.url.value_or(QString()), before.siteType.value_or(0), to);
        }));
    } catch (const AddressTaken& error) {
        *_work = before;
        // The page has already shown the edited work, so it must be told to read the restored one.
        Q_EMIT workChanged();
        Utils::toast(QString::fromUtf8(error.what()));
    }
}

Task<> DetailController::setUpdatesStopped(bool stopped) {
    _work->enableUpdate = !stopped;
    co_await whileAlive(this, updateSearchItem());
    // The flag and the signal follow the write, so the page does not announce a setting that
    // failed to be stored.
    _updatesEnabled = !stopped;
    Q_EMIT updatesChanged();
}

// Turns the chapter order round and shows it first, then lets the cached text and the stored
// favourite follow.
Task<> DetailController::reversed() {
    const std::vector<ChapterItem> before = _work->chapterList();
    if (before.empty()) co_return;
    std::vector<ChapterItem> after(before.rbegin(), before.rend());
    _work->chapters = ChapterList(after);
    // The index stays and takes the name of the chapter that now stands there: among ten chapters,
    // index 2 now names the one that was at 7.
    if (_work->durChapterIndex) {
        const std::int64_t index = std::clamp<std::int64_t>(*_work->durChapterIndex, 0, std::int64_t(after.size()) - 1);
        _work->durChapter = after[std::size_t(index)].name.value_or(QString());
    }
    parseChapters();
    Q_EMIT workChanged();
    const std::int64_t last = std::int64_t(before.size()) - 1;
    co_await whileAlive(
        this, CacheDataItemManage::moveChapters(_work->siteId.value_or(QString()), _work->url.value_or(QString()),
                                                _work->url.value_or(QString()),
                                                [last](std::int64_t index) -> std::optional<std::int64_t> {
                                                    if (index < 0) return index;  // a local book's picture
                                                    if (index > last) return std::nullopt;
                                                    // Mirrors the position, as the list was mirrored:
                                                    // with ten chapters last is 9, so the text cached
                                                    // for 2 goes to 7 and the text for 9 to 0.
                                                    return last - index;
                                                }));
    co_await whileAlive(this, updateSearchItem());
}

Task<> DetailController::openChapter(std::int64_t index) {
    // Opening another chapter starts it from the beginning, while opening the current one again
    // keeps the place in it.
    if (_work->durChapterIndex != index) _work->durContentIndex = 0;
    _work->durChapterIndex = index;
    const auto& chapters = _work->chapterList();
    if (index >= 0 && index < std::int64_t(chapters.size()))
        _work->durChapter = chapters[std::size_t(index)].name.value_or(QString());
    // The new position may lie in another road, which then becomes the shown one.
    parseChapters();
    Q_EMIT workChanged();
    co_await openCurrent();
}

Task<> DetailController::openCurrent() {
    // Goes on only when the content page has returned. That page was given this same work object,
    // so the position may have changed; hence the signal and the renewed getList.
    if (_siteRule) co_await whileAlive(this, openContent(*_siteRule, _work));
    Q_EMIT workChanged();
    co_await getList();
}

// Tells the page whether it may go on to add or remove the favourite, and shows the reason when it
// may not.
Task<bool> DetailController::canToggleFavorite() {
    if (_work->siteId == QStringLiteral("magnet")) {
        Utils::toast(QStringLiteral("磁力链接暂不支持收藏"));
        co_return false;
    }
    const auto rule = co_await whileAlive(this, readRule());
    if (rule) {
        // The rule's type replaces the work's before the work can be saved as a favourite.
        _work->siteType = rule->siteType;
        co_return true;
    }
    refreshFavorite();
    // A favourite whose rule is gone can still be taken off the shelf.
    if (_favorite) co_return true;
    Utils::toast(QStringLiteral("规则不存在"));
    co_return false;
}

Task<> DetailController::saveFavorite(QString groups) {
    // Groups of nothing but blanks are stored as the empty text; others are kept as they were
    // given, without trimming.
    _work->group = groups.trimmed().isEmpty() ? QString() : groups;
    co_await whileAlive(this, FavoriteManage::addFavorite(*_work));
    refreshFavorite();
}

Task<> DetailController::removeFavorite() {
    _work->group = QString();
    co_await whileAlive(this, FavoriteManage::removeFavorite(*_work));
    refreshFavorite();
    if (isLocal(*_work)) {
        // A local book's text goes with its favourite, and so does its page.
        const SearchItem work = *_work;
        if (Navigator* navigator = Navigator::main(); navigator && _needInit) navigator->pop();
        // Not tied to the controller, which may be destroyed once the page is popped: the deletion
        // uses the copied work and does not touch members.
        co_await CacheDataItemManage::deleteCache(localBook, work.url.value_or(QString()));
    }
}

// Builds the work under its new source in a copy and returns it. A missing rule or an empty
// chapter list throws before anything is stored, so the old source stays as it was.
Task<SearchItem> DetailController::switchSource(SearchItem work, SearchItem chosen) {
    SearchItem next = work;
    next.changeTo(chosen);
    const auto rule = co_await SiteRuleManage::findSiteRuleWithId(next.siteId);
    if (!rule) throw std::runtime_error("规则不存在");
    next.siteType = rule->siteType;
    const APIFromRule api(*rule);
    if (rule->detailRule) {
        // The detail comes before the chapters, because it may bring the address from which they
        // are read.
        const DetailResult detail = co_await api.detail(next.toJsonParse());
        if (detail.data) applyDetail(next, *detail.data);
    }
    const ChaptersResult chapters = co_await api.chapter(next.toJsonParse());
    if (!chapters.data || chapters.data->empty()) throw std::runtime_error("新的来源没有章节");
    next.chapters = chapters.data;
    next.chaptersCount = std::int64_t(chapters.data->size());
    next.chapterUrl = chapters.lastPageUrl;
    next.updateTime = Clock::nowMs();
    // The new source may have fewer chapters: a reader at index 120 of a list that now has 100
    // lands on 99, with the matching name.
    clampPosition(next);
    if (DataBaseUtils::db()) {
        if (const auto stored = FavoriteManage::isFavorite(work); stored && stored->searchItem) {
            // The new work takes the old favourite's group, so it stays in its place on the shelf.
            next.group = stored->searchItem->group;
            co_await FavoriteManage::replace(work, next);
        }
        // The cached text belongs to the old source's chapters. It goes only after the favourite
        // is replaced, so a failed replacement leaves it there.
        if (!isLocal(work))
            co_await CacheDataItemManage::deleteCache(work.siteId.value_or(QString()), work.url.value_or(QString()));
    }
    co_return next;
}

Task<std::shared_ptr<SearchItem>> DetailController::pickSource(std::shared_ptr<SearchItem> work) {
    Navigator* navigator = Navigator::main();
    if (!navigator) co_return std::shared_ptr<SearchItem>();
    const QVariant result = co_await navigator->pushForResult(
        QStringLiteral("/detail/changeSource"), {{QStringLiteral("searchItem"), QVariant::fromValue(work)}});
    // A page closed without a choice gives a variant that holds no work, which reads as a null
    // pointer, the same answer as having no navigator.
    co_return result.value<std::shared_ptr<SearchItem>>();
}

// The same change for a caller that has no controller and passes its own object as owner. Nothing
// is returned both when no source was picked and when the change failed; only the failure shows a
// toast.
Task<std::optional<DetailController::SourceChange>> DetailController::moveToNewSource(
    QPointer<QObject> owner, std::shared_ptr<SearchItem> work) {
    try {
        const auto chosen = co_await whileAlive(owner, pickSource(work));
        if (!chosen) co_return std::nullopt;
        SearchItem switched = co_await whileAlive(owner, switchSource(*work, *chosen));
        std::optional<SiteRule> rule = co_await whileAlive(owner, SiteRuleManage::findSiteRuleWithId(switched.siteId));
        if (!rule) throw std::runtime_error("规则不存在");
        co_return SourceChange{std::move(switched), std::move(*rule)};
    } catch (const Cancelled&) {
        // Cancellation is passed on, or it would be shown as a failed change of source.
        throw;
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("换源失败!") + Utils::getExceptionMessage(error));
    }
    co_return std::nullopt;
}

Task<> DetailController::changeSource() {
    const auto chosen = co_await whileAlive(this, pickSource(_work));
    if (!chosen) co_return;
    try {
        SearchItem switched = co_await whileAlive(this, switchSource(*_work, *chosen));
        // Fetched before the work is replaced, so that the work and its rule change together with
        // no waiting in between.
        const auto rule = co_await whileAlive(this, SiteRuleManage::findSiteRuleWithId(switched.siteId));
        *_work = std::move(switched);
        _siteRule = rule;
        _ruleMissing = !rule;
        // The details loaded from the old source are preferred by cover() and its siblings, so
        // they would hide the new source's values if they stayed.
        _detailCover.reset();
        _detailAuthor.reset();
        _detailTags.reset();
        _detailDesc.reset();
        refreshFavorite();
        parseChapters();
        Q_EMIT ruleChanged();
        Q_EMIT workChanged();
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("换源失败!") + Utils::getExceptionMessage(error));
    }
}

// The address the chapter list was last read from comes first. Without it, the work's own address
// is completed with the rule's host, which needs both a rule and an address.
std::optional<QUrl> DetailController::webAddress() const {
    QString address = _work->chapterUrl.value_or(QString());
    if (address.isEmpty()) {
        if (!_siteRule || blank(_work->url)) return std::nullopt;
        address = AnalyzeUrl::urlFix(*_work->url, _siteRule->host.value_or(QString()));
    }
    QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Only a web address with a host is given out; a magnet link, for example, gives nothing.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

QString DetailController::contentRoute(const SiteRule& rule) {
    // By the rule's site type, not the work's.
    return SiteType::page(rule.siteType);
}

QVariantMap DetailController::contentArguments(const SiteRule& rule, const std::shared_ptr<SearchItem>& item) {
    // A site type without a page of its own needs no arguments.
    if (contentRoute(rule) == u"/empty") return {};
    QVariantMap arguments = RouteArguments::ofWork(rule, item);
    // A video also carries a tag of its search id and its encoded address: id 7 and the address
    // "a/b" give "7-a%2Fb". A missing id counts as 0.
    if (rule.siteType == SiteType::video)
        arguments.insert(QStringLiteral("tag"),
                         QString::number(item->searchId.value_or(0)) + u'-' +
                             QString::fromUtf8(QUrl::toPercentEncoding(item->url.value_or(QString()), "!*'()")));
    return arguments;
}

// Finishes when the opened page returns its result, so a caller can await it and then read what
// the page changed in the shared work.
Task<> DetailController::openContent(SiteRule rule, std::shared_ptr<SearchItem> item) {
    Navigator* navigator = Navigator::main();
    if (!navigator) co_return;
    co_await navigator->pushForResult(contentRoute(rule), contentArguments(rule, item));
}
