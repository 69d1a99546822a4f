#include "page/manga/manga_page_model.h"

#include "api/analyze_url.h"
#include "api/content_manage.h"
#include "api/image_decrypt.h"
#include "api/work_chapters.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "http/decrypt_dispatcher.h"
#include "http/exception_message.h"
#include "http/image_format.h"
#include "page/detail/detail_controller.h"
#include "page/manga/manga_descramble.h"
#include "utils/clock.h"
#include "utils/toast.h"

namespace {

QString nextDecryptId() {
    static quint64 made = 0;
    return QString::number(qHash(++made, 0x6d616e6761));
}

}  // namespace

MangaPageModel::MangaPageModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent)
    : QObject(parent), _rule(std::move(rule)), _work(std::move(work)), _decryptId(nextDecryptId()) {
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(1500);
    connect(&_saveTimer, &QTimer::timeout, this, &MangaPageModel::savePosition);
    bindDecryptor();
}

void MangaPageModel::bindDecryptor() {
    // Registered with or without a script: descrambled pages need it too. A new registration replaces the old.
    DecryptDispatcher::registerDecryptor(
        _decryptId, [rule = _rule](QByteArray bytes, QString url) { return onDecrypt(rule, std::move(bytes), url); },
        [](const QString& url) { return MangaDescramble::kindOf(url).has_value(); });
}

MangaPageModel::~MangaPageModel() {
    DecryptDispatcher::unregister(_decryptId);
    if (_saveTimer.isActive()) savePosition();
}

void MangaPageModel::setIsLoading(bool on) {
    if (_isLoading == on) return;
    _isLoading = on;
    Q_EMIT loadingChanged(on);
}

void MangaPageModel::setShowMenu(bool on) {
    if (_showMenu == on) return;
    _showMenu = on;
    Q_EMIT menuChanged();
}

void MangaPageModel::setShowProgress(bool on) {
    if (_showProgress == on) return;
    _showProgress = on;
    Q_EMIT menuChanged();
}

QString MangaPageModel::pageInfo() const {
    if (_currentIndex < 0 || _currentIndex >= int(_images.size())) return {};
    const GroupList& image = _images[size_t(_currentIndex)];
    return image.chapterName + u' ' + QString::number(image.positionInChapter()) + QStringLiteral(" \\ ") +
           QString::number(image.chapterCount);
}

Task<> MangaPageModel::start() {
    setIsLoading(true);
    if (_work->chapterList().empty()) {
        co_await whileAlive(this, WorkChapters::loadIfEmpty(_rule, _work));
        Q_EMIT chaptersChanged();
    }
    const int count = chapterCount();
    if (count == 0) co_return setIsLoading(false);
    const int chapter = std::clamp(int(_work->durChapterIndex.value_or(0)), 0, count - 1);
    const int place = int(_work->durContentIndex.value_or(0));  // from 1; 0 when never read
    const PullResult result = co_await whileAlive(this, getContent(chapter, true));
    if (result == PullResult::success) setCurrentIndex(std::clamp(place - 1, 0, int(_images.size()) - 1));
    setIsLoading(false);
}

Task<> MangaPageModel::changeSource() {
    auto change = co_await DetailController::moveToNewSource(this, _work);
    if (!change) co_return;
    *_work = std::move(change->work);
    _rule = std::move(change->rule);
    bindDecryptor();
    _inFlight.clear();
    Q_EMIT chaptersChanged();
    co_await whileAlive(this, start());
}

Task<PullResult> MangaPageModel::getContent(int index, bool isClear) {
    if (index < 0 || index >= chapterCount()) co_return PullResult::noMore;
    if (_inFlight.contains(index)) co_return PullResult::success;  // already on its way
    if (!isClear)
        for (const GroupList& image : _images)
            if (image.chapterIndex == index) co_return PullResult::success;
    const int key = _listKey;
    _inFlight.insert(index);
    std::optional<QStringList> content;
    QString failure;
    try {
        content =
            co_await whileAlive(this, ContentManage::loadContent(_work->copyWith({.durChapterIndex = index}), true, 2));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = Utils::getExceptionMessage(error);
    }
    _inFlight.erase(index);
    if (!failure.isEmpty()) {
        Utils::toast(QStringLiteral("加载") + failure);
        co_return PullResult::fail;
    }
    if (!isClear && key != _listKey) co_return PullResult::fail;  // the list was replaced meanwhile

    QStringList pages;
    const QString host = _rule.host.value_or(QString());
    for (const QString& page : content.value_or(QStringList())) {
        const QString trimmed = page.trimmed();
        if (!trimmed.isEmpty()) pages << AnalyzeUrl::urlFix(trimmed, host);
    }
    const auto& chapters = _work->chapterList();
    const QString name = chapters[size_t(index)].name.value_or(QString());
    std::vector<GroupList> made;
    made.reserve(size_t(pages.size()));
    const int start = isClear ? 0 : int(_images.size());
    const int end = start + int(pages.size());
    for (int i = 0; i < int(pages.size()); ++i)
        made.push_back({pages[i], start + i, end, int(pages.size()), index, name});
    if (isClear) {
        _images = std::move(made);
        ++_listKey;
        _currentIndex = 0;
        Q_EMIT imagesChanged(true);
    } else if (!made.empty()) {
        _images.insert(_images.end(), made.begin(), made.end());
        Q_EMIT imagesChanged(false);
    }
    co_return pages.isEmpty() ? PullResult::fail : PullResult::success;
}

Task<PullResult> MangaPageModel::loadNext(bool isClear) {
    int next = int(_work->durChapterIndex.value_or(0)) + 1;
    if (!isClear && !_images.empty()) next = _images.back().chapterIndex + 1;
    const PullResult result = co_await whileAlive(this, getContent(next, isClear));
    if (isClear && result == PullResult::success) setCurrentIndex(0);
    co_return result;
}

Task<PullResult> MangaPageModel::loadPrev() {
    const int previous = (_images.empty() ? int(_work->durChapterIndex.value_or(0)) : _images.front().chapterIndex) - 1;
    const PullResult result = co_await whileAlive(this, getContent(previous, true));
    if (result == PullResult::success) setCurrentIndex(0);
    co_return result;
}

Task<PullResult> MangaPageModel::openChapter(int index) {
    setIsLoading(true);
    const PullResult result = co_await whileAlive(this, getContent(index, true));
    if (result == PullResult::success) setCurrentIndex(0);
    setIsLoading(false);
    co_return result;
}

void MangaPageModel::setCurrentIndex(int index) {
    if (_images.empty()) return;
    index = std::clamp(index, 0, int(_images.size()) - 1);
    const GroupList& image = _images[size_t(index)];
    const bool otherChapter = _work->durChapterIndex.value_or(-1) != image.chapterIndex;
    const bool moved =
        index != _currentIndex || otherChapter || _work->durContentIndex.value_or(0) != image.positionInChapter();
    _currentIndex = index;
    _work->durChapterIndex = image.chapterIndex;
    _work->durContentIndex = image.positionInChapter();
    _work->durChapter = image.chapterName;
    Q_EMIT currentIndexChanged(index);
    if (otherChapter)
        savePosition();
    else if (moved)
        _saveTimer.start();
}

void MangaPageModel::savePosition() {
    _saveTimer.stop();
    _work->lastReadTime = Clock::nowMs();
    // The favourite takes only the position, read anew from the store: no older copy is written back.
    launch(FavoriteManage::updatePosition(*_work));
    launch(discardResult(HistoryManage::update(*_work)));
}

Task<QByteArray> MangaPageModel::onDecrypt(SiteRule rule, QByteArray bytes, QString url) {
    std::optional<QString> failure;
    try {
        if (const auto kind = MangaDescramble::kindOf(url))
            co_return co_await MangaDescramble::restore(*kind, url, bytes);
        if (ImageFormat::recognise(bytes) || !ImageDecrypt::hasScript(rule)) co_return bytes;
        co_return co_await ImageDecrypt::run(rule, bytes, url, QStringLiteral("content"));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    Utils::toast(u'!' + *failure + QStringLiteral(" - [content]"));
    co_return bytes;
}
