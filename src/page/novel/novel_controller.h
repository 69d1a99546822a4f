// The novel reader's state: the work and its chapters, the prepared text of the chapters near the reader,
// the reading position (kept in the work, the favourite and the history), bookmarks and whole-book caching.
#pragma once
#include "database/book_mark_data_item.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "page/novel/novel_text.h"
#include "utils/task.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class NovelController : public QObject {
    Q_OBJECT
public:
    NovelController(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    ~NovelController() override;

    const std::shared_ptr<SearchItem>& work() const { return _work; }
    const SiteRule& rule() const { return _rule; }
    int chapterCount() const { return int(_work->chapterList().size()); }
    QString chapterName(int index) const;
    int currentIndex() const { return int(_work->durChapterIndex.value_or(0)); }
    int currentOffset() const { return int(_work->durContentIndex.value_or(0)); }

    // A chapter as the reader has it: loading, ready with its prepared text, or failed with the reason.
    struct Chapter {
        enum class State { Loading, Ready, Failed };
        State state = State::Loading;
        ChapterText text;
        QString error;
        QStringList content;  // as loaded, to prepare again when filters or the conversion change
    };
    // The chapter if it was asked for; chapters far from the reader are let go.
    const Chapter* chapter(int index) const;

    // Loads the chapter list when the work has none, then the current chapter and its neighbours. Called
    // again after a failure, it tries the chapter list again.
    Task<> start();
    bool loadingChapters() const { return _loadingChapters; }
    // The last failure of the chapter list's load, as the screen shows it; empty when the site answered.
    const QString& chaptersFailure() const { return _chaptersFailure; }
    // Asks for a chapter (and nothing else): a ready or loading one is left alone unless `again`.
    void request(int index, bool again = false);
    // The reader moved: the position is kept in the work at once and stored a moment later.
    void setPosition(int index, int offset);
    // Stores the position now (closing the reader, a chapter change).
    void savePosition();
    // Drops the cached copy of the current chapter and loads it anew.
    Task<> reload();
    // Fetches the chapter list anew; the reading place stays where it is.
    Task<> refreshChapters();
    // The change of source: the chosen work's rule, chapters and the clamped place take over; on failure
    // the work and its favourite stay as they were.
    Task<> changeSource();
    // Filters or the conversion changed: every loaded chapter is prepared again.
    void prepareAgain();

    std::vector<BookMarkItem> bookmarks() const;
    // The name a bookmark of the current place is offered: a line's worth of the text where it points.
    QString bookmarkName() const;
    // Stores a bookmark of the current place under `name`.
    Task<> addBookmark(QString name);
    Task<> removeBookmark(QString text);

    // Loads every chapter that is not cached yet, five at a time; reports progress and ends with the toast
    // and the event that the whole book is cached.
    Task<> cacheAll();
    bool isCaching() const { return _caching; }

Q_SIGNALS:
    void chaptersChanged();          // the chapter list was loaded
    void chapterChanged(int index);  // loaded, failed or prepared again
    void bookmarksChanged();
    void cacheProgress(int done, int total, int failed);

private:
    Task<> load(int index);
    void forgetFar();
    BookMarkDataItem bookmarkRecord() const;

    SiteRule _rule;
    std::shared_ptr<SearchItem> _work;
    std::map<int, Chapter> _chapters;
    std::map<int, int> _generation;  // a load of an older request never lands over a newer one
    QTimer _saveTimer;
    bool _caching = false;
    bool _loadingChapters = false;
    QString _chaptersFailure;
};
