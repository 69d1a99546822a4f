/*
 * Holds the reading state of one feed work: its chapter list, the current chapter and the page
 * within it. Starting refreshes the chapter list if it is stale and then loads the remembered
 * chapter; paging moves within the loaded content and goes on to the neighbouring chapter at
 * either end. The work is shared, so changes to its position are visible to its other holders at
 * once. They reach the favourites store after the chapter list is checked and again when the model
 * is destroyed.
 */
#include "page/feed/rss_model.h"

#include "api/analyze_url.h"
#include "api/api_from_rule.h"
#include "api/content_manage.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "http/exception_message.h"
#include "utils/clock.h"
#include "utils/http_texts.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace {

// 43,200,000 ms, the age at which a chapter list counts as stale.
constexpr std::int64_t twelveHoursMs = 12LL * 60 * 60 * 1000;
const QString defaultAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/100.0.4896.60 Safari/537.36 Edg/100.0.1185.29");

// Takes the work by value, so the coroutine owns its data even if the model ends meanwhile. Only
// the fields named here are assigned to the stored record; its other fields are left to the store.
Task<> storePosition(SearchItem work) {
    if (!DataBaseUtils::db()) co_return;
    co_await FavoriteManage::modify(work, [work](SearchItem& stored) {
        stored.updateFlag = false;
        stored.durChapterIndex = work.durChapterIndex;
        stored.durChapter = work.durChapter;
        stored.durContentIndex = work.durContentIndex;
        stored.chapters = ChapterList(work.chapterList());
        stored.chaptersCount = work.chaptersCount;
        stored.updateTime = work.updateTime;
        stored.enableUpdate = work.enableUpdate;
    });
}

// Started from the destructor, where nobody is left to receive an exception, so a failed write is
// dropped.
Task<> storeQuietly(SearchItem work) {
    try {
        co_await storePosition(std::move(work));
    } catch (const std::exception&) {
    }
}

}  // namespace

RSSModel::RSSModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent), _rule(std::move(rule)), _work(std::move(work)) {}

// Hands over a copy of the work and does not tie the write to this object, which is about to
// vanish.
RSSModel::~RSSModel() { launch(storeQuietly(*_work)); }

void RSSModel::setLoading(bool loading) {
    if (_isLoading == loading) return;
    _isLoading = loading;
    Q_EMIT loadingChanged();
}

// The index is read after initChapter, which may have lowered it. The final setLoading(false)
// covers an index out of range, where loadChapter returns without ending the loading state.
Task<> RSSModel::start() {
    co_await initChapter();
    co_await loadChapter(_work->durChapterIndex.value_or(0));
    setLoading(false);
}

Task<> RSSModel::initChapter() {
    // An unset flag becomes true; an explicit false skips the whole step, the defaults below
    // included.
    if (!_work->enableUpdate) _work->enableUpdate = true;
    if (!*_work->enableUpdate) co_return;
    try {
        setLoading(true);
        if (!_work->durChapterIndex) _work->durChapterIndex = 0;
        if (!_work->durContentIndex) _work->durContentIndex = 0;
        if (!_work->chaptersCount) _work->chaptersCount = 0;
        const std::int64_t age = Clock::nowMs() - _work->updateTime.value_or(0);
        // A list 11 hours old is kept, one 13 hours old is fetched again. A missing time counts as
        // 0 and so as very old, and a negative age, from a clock set back, is not trusted either.
        const bool fresh = !_work->chapterList().empty() && age >= 0 && age < twelveHoursMs;
        if (!fresh) {
            const ChaptersResult result = co_await whileAlive(this, APIFromRule(_rule).chapter(_work->toJsonParse()));
            // An empty answer keeps the chapters already known and leaves the update time alone,
            // so the next start asks again.
            if (!result.data || result.data->empty()) co_return;
            _work->chapters = result.data;
            _work->chaptersCount = std::int64_t(result.data->size());
            _work->updateTime = Clock::nowMs();
        }
        // If the list shrank to 10 chapters, a remembered index of 12 becomes 9.
        if (*_work->durChapterIndex > *_work->chaptersCount - 1) _work->durChapterIndex = *_work->chaptersCount - 1;
        co_await whileAlive(this, updateSearchItem());
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("加载目录") + Utils::getExceptionMessage(error));
    }
}

Task<> RSSModel::loadChapter(std::int64_t index) {
    if (_work->chaptersCount.value_or(0) < 1) {
        co_await initChapter();
        setLoading(false);
    }
    const std::int64_t count = _work->chaptersCount.value_or(0);
    if (index < 0 || index >= count) {
        Utils::toast(QStringLiteral("没有了!!!"));
        co_return;
    }
    _pageIndex = 1;
    setLoading(true);
    try {
        // The index is tried on a copy. The shared work moves to the new chapter only once its
        // content has arrived, so a failed or empty load keeps the old position.
        SearchItem copy = _work->copyWith({.durChapterIndex = index});
        const auto content = co_await whileAlive(this, ContentManage::loadContent(std::move(copy), true, 2));
        if (content && !content->isEmpty()) {
            const auto& chapters = _work->chapterList();
            if (index < std::int64_t(chapters.size()))
                _work->durChapter = chapters[std::size_t(index)].name;
            else
                _work->durChapter.reset();
            _work->durChapterIndex = index;
            _content = content;
        } else {
            Utils::toast(QStringLiteral("数据为空!!"));
        }
    } catch (const std::exception& error) {
        Utils::toast(Utils::getExceptionMessage(error));
    }
    // Read back from the work, so after a failure the title is still that of the chapter kept.
    _chapterName = _work->durChapter.value_or(QString());
    setLoading(false);
    Q_EMIT chapterNameChanged();
    Q_EMIT contentChanged();
}

Task<> RSSModel::loadPage(bool next, bool loadChapter) {
    const int count = pageCount();
    const int step = next ? 1 : -1;
    // Pages count from 1. On page 5 of 5, going forward loads the next chapter; on page 1, going
    // back loads the previous one, which opens at its first page.
    if ((next && _pageIndex >= count) || (!next && _pageIndex <= 1)) {
        if (loadChapter)
            co_await this->loadChapter(_work->durChapterIndex.value_or(0) + step);
        else
            Utils::toast(QStringLiteral("没有了!"));
        co_return;
    }
    _pageIndex += step;
    // Built from the chapter's own name, not the shown title, so the "(2/5)" suffixes do not pile
    // up.
    _chapterName = _work->durChapter.value_or(QString()) + QStringLiteral("(%1/%2)").arg(_pageIndex).arg(count);
    Q_EMIT chapterNameChanged();
    Q_EMIT contentChanged();
}

Task<> RSSModel::refresh() {
    co_await whileAlive(this, ContentManage::clearContent(*_work));
    co_await loadChapter(_work->durChapterIndex.value_or(0));
}

Task<> RSSModel::updateSearchItem() { co_await whileAlive(this, storePosition(*_work)); }

RSSModel::Shown RSSModel::classify(const QString& text) { return {text.startsWith(QStringLiteral("http")), text}; }

RSSModel::Shown RSSModel::shown() const {
    // Page 1 is element 0, and the clamp keeps an outdated page number inside the list. Without
    // content, the chapter's address is shown, or the work's own if that is empty.
    if (_content && !_content->isEmpty())
        return classify(_content->at(std::clamp(_pageIndex, 1, int(_content->size())) - 1));
    const auto& chapters = _work->chapterList();
    const std::int64_t index = _work->durChapterIndex.value_or(0);
    QString address;
    if (index >= 0 && index < std::int64_t(chapters.size()))
        address = chapters[std::size_t(index)].url.value_or(QString());
    if (address.isEmpty()) address = _work->url.value_or(QString());
    return {true, AnalyzeUrl::urlFix(address, _rule.host.value_or(QString()))};
}

QString RSSModel::userAgent() const {
    const auto agent = Utils::getHttpHeadersValue(_rule.httpHeaders);
    return agent && !agent->isEmpty() ? *agent : defaultAgent;
}

void RSSModel::touched(std::int64_t heldMs, bool moved) {
    // A still press of 200 ms toggles the menu; one held for 1000 ms or more, or a drag, hides it.
    _showMenu = heldMs >= 1000 || moved ? false : !_showMenu;
    Q_EMIT showMenuChanged();
}
