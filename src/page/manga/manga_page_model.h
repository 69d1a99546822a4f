// The comic reader's state: the work and its chapters, the pictures of the loaded chapters in one list, the
// current picture, the loading and menu flags, the page decryptor, and the reading position (kept in the work,
// the favourite and the history).
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <memory>
#include <set>
#include <vector>

// One picture of the list: several chapters' pictures follow each other.
struct GroupList {
    QString image;         // the image address, absolute
    int index = 0;         // in the whole list
    int endIndex = 0;      // one past the last picture of its chapter, in the whole list
    int chapterCount = 0;  // pictures of its chapter
    int chapterIndex = 0;
    QString chapterName;

    int positionInChapter() const { return chapterCount + index - endIndex + 1; }  // from 1
};

// How a load through the reader ended, as a pull indicator tells it.
enum class PullResult { success, noMore, fail };

class MangaPageModel : public QObject {
    Q_OBJECT
public:
    MangaPageModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    ~MangaPageModel() override;

    const SiteRule& rule() const { return _rule; }
    const std::shared_ptr<SearchItem>& work() const { return _work; }
    int chapterCount() const { return int(_work->chapterList().size()); }
    const std::vector<GroupList>& images() const { return _images; }
    // Changes whenever the whole list is replaced, so that views start afresh.
    int listKey() const { return _listKey; }
    int currentIndex() const { return _currentIndex; }
    const QString& decryptId() const { return _decryptId; }

    bool isLoading() const { return _isLoading; }
    void setIsLoading(bool on);
    bool showMenu() const { return _showMenu; }
    void setShowMenu(bool on);
    bool showProgress() const { return _showProgress; }
    void setShowProgress(bool on);

    // "第3话 3 \ 20": the current picture's chapter and place, empty without one.
    QString pageInfo() const;

    // Loads the chapter list when the work has none, then the current chapter at the stored place.
    Task<> start();
    // Loads chapter `index` and appends its pictures; `isClear` replaces the list (and its key) instead.
    Task<PullResult> getContent(int index, bool isClear = false);
    // The chapter after the last one shown is appended; with `isClear` the one after the current picture's
    // chapter replaces the list.
    Task<PullResult> loadNext(bool isClear = false);
    // The chapter before the first one shown replaces the list.
    Task<PullResult> loadPrev();
    // A chapter picked in the sheet replaces the list.
    Task<PullResult> openChapter(int index);
    bool isLoadingChapter() const { return !_inFlight.empty(); }

    // Asks for another source of the work; the chosen one replaces it (and its favourite), and the current
    // chapter loads afresh from the new rule. A failure is a toast.
    Task<> changeSource();

    // The reader shows picture `index`: the position is kept in the work at once and stored a moment later.
    void setCurrentIndex(int index);
    // Stores the position now (closing the reader, a chapter change).
    void savePosition();

    // The page decryptor: a page whose address one of the descramble patterns names is restored by its
    // descrambler even when it is a picture already; any other that is no picture goes through the rule's
    // script when it has one (at most three at once); the rest passes unchanged. A failure is a toast.
    static Task<QByteArray> onDecrypt(SiteRule rule, QByteArray bytes, QString url);

Q_SIGNALS:
    void chaptersChanged();
    void imagesChanged(bool replaced);  // appended to, or replaced (a new list key)
    void currentIndexChanged(int index);
    void loadingChanged(bool on);
    void menuChanged();  // showMenu or showProgress

private:
    void bindDecryptor();

    SiteRule _rule;
    std::shared_ptr<SearchItem> _work;
    std::vector<GroupList> _images;
    int _listKey = 0;
    int _currentIndex = 0;
    QString _decryptId;
    bool _isLoading = false;
    bool _showMenu = false;
    bool _showProgress = false;
    std::set<int> _inFlight;  // chapters on their way, so that a chapter is never appended twice
    QTimer _saveTimer;
};
