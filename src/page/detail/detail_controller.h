// The state of a work's detail page, and the one place that opens a work's reader or player by site type.
#pragma once
#include "model/chapter_road.h"
#include "model/more_keys.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class DetailController : public QObject {
    Q_OBJECT
public:
    // `needInit` false: the favourite button of a player or the feed page, which loads nothing and keeps
    // the cache on closing. A favourite's stored position, chapters and groups are taken over here, at
    // once, so that nothing the user picks later is undone by them.
    // `adoptStored` false (the video page's button): of a favourite only its groups are taken, so that the
    // episode being played stays chosen.
    explicit DetailController(std::shared_ptr<SearchItem> work, bool needInit = true, QObject* parent = nullptr,
                              bool adoptStored = true);
    // A detail page's controller of a work that is no favourite drops the work's cached chapters.
    ~DetailController() override;

    // Reads the rule and loads what the work lacks. Started by the page once it stands.
    Task<> start();

    const std::shared_ptr<SearchItem>& searchItem() const { return _work; }
    const std::optional<SiteRule>& siteRule() const { return _siteRule; }
    // The rule was looked for and is gone: the page says so instead of loading.
    bool ruleMissing() const { return _ruleMissing; }
    bool needInit() const { return _needInit; }

    bool loading() const { return _loading; }
    bool chaptersLoading() const { return _chaptersLoading; }
    // Read from the store whenever it changes, never kept from an old copy.
    bool isFavorite() const { return _favorite; }
    bool updatesEnabled() const { return _updatesEnabled; }

    // The detail result when there was one, else the work's own values.
    QString cover() const;
    QStringList authors() const;
    QStringList tags() const;
    QString description() const;

    const std::vector<ChapterRoad>& roads() const { return _roads; }
    // The road the drawer shows: the one holding the current chapter, or the one the user picked; the
    // first road when none holds it. -1 without roads.
    int currentRoad() const { return _currentRoad; }
    void setCurrentRoad(int road);
    // Chapters in the current road, or the work's chapter count without roads.
    std::int64_t chapterCount() const;
    QString latestChapter() const;  // "" when none

    Task<> loadData(bool force);
    Task<> getDetail();
    Task<> getList(bool force = false);
    void parseChapters();
    // Copies the loaded fields into the stored favourite, read in the same write. `storedAs` is the work
    // as it was stored, when its url has changed since.
    Task<> updateSearchItem(std::optional<SearchItem> storedAs = std::nullopt);
    // The stored rule of the work's site, read now; none when it is gone.
    Task<std::optional<SiteRule>> storedRule() const;
    Task<> deleteCache(bool showToast = true);
    // Stores the work after "编辑信息" changed it, `before` being the work as it was: the favourite takes the
    // edited fields over what the shelf stored and stays one record, and a changed address takes its cached
    // chapters along, all in one write.
    Task<> saveEdited(SearchItem before);
    // The stop-updating switch moved to `stopped`.
    Task<> setUpdatesStopped(bool stopped);
    Task<> reversed();
    // Picks chapter `index` of the flat list (another chapter starts at its beginning), opens it, and
    // loads the chapters that the reader may have found meanwhile.
    Task<> openChapter(std::int64_t index);
    Task<> openCurrent();

    // The favourite dialog's outcomes: stored with these groups ("|"-joined), or removed.
    Task<> saveFavorite(QString groups);
    Task<> removeFavorite();
    // Whether the favourite dialog may open: a magnet's pseudo work and a work without rule that is no
    // favourite say why not (toast) and give false.
    Task<bool> canToggleFavorite();

    // Asks the change-of-source page for another source and switches to it.
    Task<> changeSource();
    // The work switched to `chosen`: its detail and chapters loaded from the new rule, the position clamped,
    // and, for a favourite, the old record swapped for the new one in one write. Throws, having changed
    // nothing stored, when the new source has no rule or no chapters. The shelf uses it too.
    static Task<SearchItem> switchSource(SearchItem work, SearchItem chosen);
    // Opens the change-of-source page for the work; the work the user chose there, or none.
    static Task<std::shared_ptr<SearchItem>> pickSource(std::shared_ptr<SearchItem> work);
    // A reader's or player's change of source: the work switched to the source the user picks, with its
    // rule; none when nothing was picked or the switch failed ("换源失败!" and why, as a toast). Throws
    // Cancelled when `owner` dies on the way.
    struct SourceChange {
        SearchItem work;
        SiteRule rule;
    };
    static Task<std::optional<SourceChange>> moveToNewSource(QPointer<QObject> owner, std::shared_ptr<SearchItem> work);

    // The address for the system's browser: http or https only; none otherwise.
    std::optional<QUrl> webAddress() const;

    // Whether the work's chapters are due for a reload: 12 hours after the last, or never loaded.
    static bool isNeedUpdate(const SearchItem& item);
    // Whether the detail request must run: the rule finds something the work lacks, or a new address.
    static bool checkDetailRule(const std::optional<SiteRule>& rule, const SearchItem& item);
    // Merges a detail result, non-empty values winning; author and tag texts split at large spaces.
    static void applyDetail(SearchItem& item, const DetailItem& detail);

    // The route that plays or shows works of the rule's site type ("/empty" for an unknown one), and its
    // arguments; a video also gets the tag that names its player's controller: searchId "-" the encoded url.
    static QString contentRoute(const SiteRule& rule);
    static QVariantMap contentArguments(const SiteRule& rule, const std::shared_ptr<SearchItem>& item);

    // Opens the reader or player of the work; completes when that page closed. The position to open at
    // travels in the work (durChapterIndex, durContentIndex), which the caller sets first.
    static Task<> openContent(SiteRule rule, std::shared_ptr<SearchItem> item);

Q_SIGNALS:
    void workChanged();      // name, cover, authors, tags, description, position
    void chaptersChanged();  // roads, current road, counts
    void loadingChanged();   // loading, chaptersLoading
    void favoriteChanged();
    void ruleChanged();
    void updatesChanged();

private:
    Task<std::optional<SiteRule>> readRule() const;
    // Reads the work's rule again; false, after a toast, when it is gone.
    Task<bool> findRule();
    void setLoading(bool loading);
    void setChaptersLoading(bool loading);
    void refreshFavorite();

    std::shared_ptr<SearchItem> _work;
    bool _needInit;
    std::optional<SiteRule> _siteRule;
    bool _ruleMissing = false;
    bool _loading = false;
    bool _chaptersLoading = false;
    bool _favorite = false;
    bool _updatesEnabled = true;
    std::optional<QString> _detailCover;
    std::optional<QStringList> _detailAuthor;
    std::optional<QStringList> _detailTags;
    std::optional<QString> _detailDesc;
    std::vector<ChapterItem> _roadSource;  // what _roads views
    std::vector<ChapterRoad> _roads;
    int _currentRoad = -1;
};
