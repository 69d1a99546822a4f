/*
 * Holds the reading place in the shared work object and keeps the chapters around it loaded and
 * prepared. request marks a chapter as Loading and launches load, which puts the finished chapter
 * into _chapters and signals chapterChanged. start has to run first, as it fetches a missing
 * chapter list and requests the first chapters; after that setPosition drives loading, forgetting
 * and saving. Code that goes on after a wait has to consider that the controller may be gone or
 * the chapter asked for again.
 */
#include "page/novel/novel_controller.h"

#include "api/content_manage.h"
#include "api/work_chapters.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/profile.h"
#include "http/exception_message.h"
#include "model/chapter_cached_event.h"
#include "page/detail/detail_controller.h"
#include "utils/clock.h"
#include "utils/event_bus.h"
#include "utils/task_slots.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace {
// Chapters kept prepared on each side of the current one.
constexpr int keptAround = 2;
}  // namespace

NovelController::NovelController(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent), _rule(std::move(rule)), _work(std::move(work)) {
    // Each move within a chapter restarts this timer, so steady scrolling stores nothing until 1.5
    // seconds after the last move.
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(1500);
    connect(&_saveTimer, &QTimer::timeout, this, &NovelController::savePosition);
}

NovelController::~NovelController() {
    // A running timer means a move that is not stored yet and would be lost here.
    if (_saveTimer.isActive()) savePosition();
}

QString NovelController::chapterName(int index) const {
    const auto& chapters = _work->chapterList();
    if (index < 0 || index >= int(chapters.size())) return {};
    return chapters[size_t(index)].name.value_or(QString());
}

// The pointer leads into the map: it stays valid while other chapters come and go, but not once
// this one is dropped by forgetFar or changeSource.
const NovelController::Chapter* NovelController::chapter(int index) const {
    const auto found = _chapters.find(index);
    return found == _chapters.end() ? nullptr : &found->second;
}

Task<> NovelController::start() {
    if (_work->chapterList().empty()) {
        // The flag is set and the old failure cleared before the signal, so that listeners already
        // see the loading state while the fetch is under way.
        _loadingChapters = true;
        _chaptersFailure.clear();
        Q_EMIT chaptersChanged();
        const QString failure = co_await whileAlive(this, WorkChapters::fetch(_rule, _work));
        _loadingChapters = false;
        _chaptersFailure = failure;
        Q_EMIT chaptersChanged();
    }
    const int count = chapterCount();
    if (count == 0) co_return;
    // The stored place may lie past a list that has become shorter: with 10 chapters, index 12
    // becomes 9, and the offset starts from 0 as it belonged to another chapter.
    if (currentIndex() >= count) _work->durChapterIndex = count - 1, _work->durContentIndex = 0;
    // A book opened is a book being read: the shelf and the history show where, also before the first scroll.
    _work->durChapter = chapterName(currentIndex());
    savePosition();
    // The current chapter is asked for first. Its neighbours need no check at either end of the
    // book, since request ignores an index outside the list.
    request(currentIndex());
    request(currentIndex() + 1);
    request(currentIndex() - 1);
}

// A Failed chapter is tried again even without `again`; Loading and Ready ones are not.
void NovelController::request(int index, bool again) {
    if (index < 0 || index >= chapterCount()) return;
    const auto found = _chapters.find(index);
    if (found != _chapters.end() && !again && found->second.state != Chapter::State::Failed) return;
    // Only the state changes, so a chapter loaded again keeps its old text in the entry until load
    // replaces it.
    _chapters[index].state = Chapter::State::Loading;
    Q_EMIT chapterChanged(index);
    launch(load(index));
}

Task<> NovelController::load(int index) {
    // If a reload starts while load 1 is running, the counter goes to 2; load 1 then finds 2
    // instead of 1 when it ends and drops its result, whichever of them finishes first.
    const int generation = ++_generation[index];
    // The chapter number is set on a copy, so loading a neighbour does not move the reader's
    // place.
    SearchItem item = _work->copyWith({.durChapterIndex = index});
    Chapter loaded;
    try {
        const std::optional<QStringList> content =
            co_await whileAlive(this, ContentManage::loadContent(std::move(item), true, 3));
        if (!content || content->isEmpty()) {
            loaded.state = Chapter::State::Failed;
            loaded.error = QStringLiteral("数据为空!!");
        } else {
            loaded.state = Chapter::State::Ready;
            loaded.content = *content;
            // Filters and conversion are read after the content has arrived, so a change made
            // during the load is already taken into account.
            loaded.text = NovelText::prepare(chapterName(index), *content, NovelText::activeFilters(),
                                             Profile::instance().novelConvTextType());
        }
    } catch (const Cancelled&) {
        // Cancellation is passed on before the general handler, so it is not recorded as a failed
        // chapter.
        throw;
    } catch (const std::exception& error) {
        loaded.state = Chapter::State::Failed;
        loaded.error = Utils::getExceptionMessage(error);
    }
    if (_generation[index] != generation) co_return;  // asked for again meanwhile
    _chapters[index] = std::move(loaded);
    Q_EMIT chapterChanged(index);
}

// With the reader at chapter 10, chapters 8 to 12 stay. Loading entries are spared even when far
// away, because without the entry request would start a second load; a later call removes them.
void NovelController::forgetFar() {
    const int current = currentIndex();
    for (auto it = _chapters.begin(); it != _chapters.end();) {
        if (std::abs(it->first - current) > keptAround && it->second.state != Chapter::State::Loading)
            it = _chapters.erase(it);
        else
            ++it;
    }
}

void NovelController::setPosition(int index, int offset) {
    if (chapterCount() == 0) return;  // no chapter, no place: a work never read stays unread
    // Compared before the new index is written to the work, otherwise no change of chapter would
    // ever be seen. forgetFar, in turn, needs the new index in place.
    const bool chapterChangedHere = index != currentIndex();
    _work->durChapterIndex = index;
    _work->durContentIndex = offset;
    _work->durChapter = chapterName(index);
    if (chapterChangedHere) {
        forgetFar();
        request(index);
        request(index + 1);
        request(index - 1);
        savePosition();
    } else {
        _saveTimer.start();
    }
}

void NovelController::savePosition() {
    // Saving now makes a pending delayed save needless.
    _saveTimer.stop();
    if (chapterCount() == 0) return;
    _work->lastReadTime = Clock::nowMs();
    try {
        // The favourite is read from the store now and takes only the position: nothing else of an older
        // copy is written back over it.
        launch(FavoriteManage::updatePosition(*_work));
        launch(discardResult(HistoryManage::update(*_work)));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("保存进度失败: ") + QString::fromUtf8(error.what()));
    }
}

// The index is taken before the wait, so the chapter whose cached copy was cleared is the one
// loaded, even if the reader has moved on. `again` is needed because a Ready chapter would be left
// alone.
Task<> NovelController::reload() {
    const int index = currentIndex();
    co_await whileAlive(this, ContentManage::clearContent(_work->copyWith({.durChapterIndex = index})));
    request(index, true);
}

Task<> NovelController::refreshChapters() {
    if (!co_await whileAlive(this, WorkChapters::refresh(_rule, _work))) co_return;
    Q_EMIT chaptersChanged();
    savePosition();
    request(currentIndex());
    request(currentIndex() + 1);
}

Task<> NovelController::changeSource() {
    auto change = co_await DetailController::moveToNewSource(this, _work);
    if (!change) co_return;
    *_work = std::move(change->work);
    _rule = std::move(change->rule);
    // The same index now stands for another source's text, so nothing prepared earlier may be
    // shown.
    _chapters.clear();
    Q_EMIT chaptersChanged();
    request(currentIndex());
    request(currentIndex() + 1);
}

// Works from the content kept with each chapter, without loading anything. Loading chapters can be
// skipped, since load reads the settings itself once its content is there.
void NovelController::prepareAgain() {
    const auto filters = NovelText::activeFilters();
    const std::int64_t convert = Profile::instance().novelConvTextType();
    for (auto& [index, chapter] : _chapters) {
        if (chapter.state != Chapter::State::Ready) continue;
        chapter.text = NovelText::prepare(chapterName(index), chapter.content, filters, convert);
        Q_EMIT chapterChanged(index);
    }
}

// A missing record and a failed read both end as a blank record, so callers see no bookmarks
// instead of an exception.
BookMarkDataItem NovelController::bookmarkRecord() const {
    const auto id = BookMarkDataItem::idOf(_work->siteId.value_or(QString()), _work->url.value_or(QString()),
                                           _work->siteType.value_or(SiteType::novel));
    try {
        if (auto found = BookMarkDataItemManage::getSync(id)) return *found;
    } catch (const std::exception&) {
    }
    return BookMarkDataItem::blank();
}

std::vector<BookMarkItem> NovelController::bookmarks() const { return bookmarkRecord().items; }

// Offsets are counted as in LaidChapter::layout: a paragraph takes its length plus one, a picture
// one, the title nothing. With paragraphs of 10 and 20 characters, offset 15 lies in the second,
// which starts at 11, so the name begins at its character 4. On a picture, the next paragraph's
// start is used.
QString NovelController::bookmarkName() const {
    const int index = currentIndex();
    QString name = chapterName(index);
    if (const Chapter* shown = chapter(index); shown && shown->state == Chapter::State::Ready) {
        int offset = 0;
        for (const NovelParagraph& paragraph : shown->text.paragraphs) {
            const int length = paragraph.picture ? 1 : int(paragraph.text.size()) + 1;
            if (!paragraph.picture && currentOffset() < offset + length)
                return paragraph.text.mid(std::max(0, currentOffset() - offset), 30);
            offset += length;
        }
    }
    return name;
}

Task<> NovelController::addBookmark(QString name) {
    const int index = currentIndex();
    BookMarkItem item;
    item.chapterIndex = index;
    // `page` holds the character offset within the chapter, not a page number.
    item.page = currentOffset();
    item.desc = chapterName(index);
    item.text = name;
    const bool added = co_await whileAlive(
        this, BookMarkDataItemManage::addBookMark(_work->siteId.value_or(QString()), _work->url.value_or(QString()),
                                                  _work->siteType.value_or(SiteType::novel), item));
    Utils::toast(added ? QStringLiteral("已添加书签") : QStringLiteral("书签已存在"));
    Q_EMIT bookmarksChanged();
}

Task<> NovelController::removeBookmark(QString text) {
    co_await whileAlive(
        this, BookMarkDataItemManage::removeBookMarks(_work->siteId.value_or(QString()), _work->url.value_or(QString()),
                                                      _work->siteType.value_or(SiteType::novel), text));
    Q_EMIT bookmarksChanged();
}

Task<> NovelController::cacheAll() {
    if (_caching) co_return;
    _caching = true;
    std::vector<int> missing;
    for (int i = 0; i < chapterCount(); ++i)
        if (!ContentManage::isCacheContent(i, *_work)) missing.push_back(i);
    const int total = int(missing.size());
    // The counters are shared because the tasks keep running, and keep counting, after the
    // controller is gone.
    auto done = std::make_shared<int>(0);
    auto failed = std::make_shared<QStringList>();
    Q_EMIT cacheProgress(0, total, 0);
    const TaskSlots slots(5);
    const QPointer<NovelController> self(this);
    Completion<bool> finished;
    // With nothing missing no task would complete `finished`, and the wait below would not end.
    if (total == 0) finished.complete(true);
    for (const int index : missing) {
        // Everything is passed as a parameter: the lambda object dies after the call, while
        // parameters live on in the coroutine's own frame.
        launch([](TaskSlots slots, SearchItem item, QString name, std::shared_ptr<int> done,
                  std::shared_ptr<QStringList> failed, int total, QPointer<NovelController> self,
                  Completion<bool> finished) -> Task<> {
            // The permit is held until the coroutine ends, which limits the loads running at once.
            const TaskSlots::Permit permit = co_await slots.acquire();
            try {
                const auto content = co_await ContentManage::loadContent(std::move(item), false, 1);
                if (!content || content->isEmpty()) *failed << name;
            } catch (const std::exception&) {
                *failed << name;
            }
            // Failures count as done too, otherwise the total would not be reached.
            ++*done;
            if (self) Q_EMIT self->cacheProgress(*done, total, int(failed->size()));
            if (*done == total) finished.complete(true);
        }(slots, _work->copyWith({.durChapterIndex = index}), chapterName(index), done, failed, total, self, finished));
    }
    co_await finished;
    if (!self) co_return;
    _caching = false;
    if (!failed->isEmpty())
        Utils::toast(QStringLiteral("%1章缓存失败: ").arg(failed->size()) + failed->mid(0, 3).join(u'、') +
                     (failed->size() > 3 ? QStringLiteral("…") : QString()));
    eventBus().fire(ChapterCachedEvent{_work});
}
