// The state of the pages that browse one site rule: a paged list per discover tab with its filters, the
// search list of search on one site with the search history, the rule's login cookie and cover decryption.
#pragma once
#include "api/api_from_rule.h"
#include "model/more_keys.h"
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/work_list_model.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <unordered_set>
#include <vector>

// What a page load tells its list.
enum class LoadOutcome {
    Success,
    NoMore,
    Failure,  // already told the user
    Stale,    // the list changed meanwhile (another keyword, filter or page): the answer was dropped
};

// One paged list: a discover tab, or the search list.
struct ListDataItem {
    std::optional<ListFilters> filters;  // the tab's title and its filters with their selected values
    WorkListModel* items = nullptr;      // owned by the controller
    int page = 1;                        // the next page to load
    bool isJump = false;                 // a jump to `page` waits for the list's refresh
    DisplayType displayType = DisplayType::list;
    // Hashes of the pages shown, to stop at a site that repeats its last page.
    std::unordered_set<std::int64_t> pageHashes;
    // Grows with every change that makes an answer under way useless.
    quint64 generation = 0;
};

class DiscoverSearchController : public QObject {
    Q_OBJECT
public:
    // Builds the lists; with a keyword the search view shows and the search starts at once. A failure
    // to build them is told as a toast and leaves `failed()` set: the page then closes.
    explicit DiscoverSearchController(SiteRule siteRule, std::optional<QString> searchKeyWord = std::nullopt,
                                      QObject* parent = nullptr);
    ~DiscoverSearchController() override;

    const SiteRule& siteRule() const { return _siteRule; }
    bool failed() const { return _failed; }
    bool hasDiscoverRules() const { return _siteRule.discoverRules && !_siteRule.discoverRules->empty(); }

    // Tab lists in tab order (at least one); the search list is `list(std::nullopt)`.
    int tabCount() const { return int(_lists.size()); }
    ListDataItem& list(std::optional<int> tabIndex);
    QString tabTitle(int tabIndex) const;

    const std::optional<QString>& decryptId() const { return _decryptId; }

    // Search on one site.
    bool showSearchList() const { return _showSearchList; }
    void setShowSearchList(bool value);  // each switch empties the search list
    const QString& searchText() const { return _searchText; }
    void setSearchText(QString text) { _searchText = std::move(text); }
    void search(QString text);  // records the keyword and asks the search list to refresh
    const QStringList& historyKeyWords() const { return _historyKeyWords; }
    Task<> clearHistory();
    Task<> removeHistory(QString keyWord);

    // Loads `page` into a list. Failures are told as a toast and restore the list's filters.
    Task<LoadOutcome> getListData(std::optional<int> tabIndex, int page);
    // What the list's refresh loads: the jump's page or the first.
    Task<LoadOutcome> refresh(std::optional<int> tabIndex);
    Task<LoadOutcome> loadMore(std::optional<int> tabIndex);

    // Selects a choice of filter `filter` of a list and asks the list to reload from page 1.
    void selectFilter(std::optional<int> tabIndex, int filter, std::optional<QString> value);
    // The page field's text: a page above 0 is loaded next in place of the list; else a toast.
    void jump(std::optional<int> tabIndex, const QString& text);

    // Stores the login page's cookie text under the rule's "Cookie" header; later requests carry it.
    // An empty text changes nothing.
    Task<> setLoginCookie(QString cookie);

    // A click opens the detail page and the context action the content, or the other way round when
    // the rule swaps them.
    void onOpenContent(const std::shared_ptr<SearchItem>& item);
    void onOpenDetail(const std::shared_ptr<SearchItem>& item);

    // The cover decryptor: at most three run at a time for all discover pages of the process.
    static Task<QByteArray> decrypt(QPointer<DiscoverSearchController> controller, SiteRule rule, QByteArray bytes,
                                    QString url);

Q_SIGNALS:
    void listChanged(std::optional<int> tabIndex);
    void refreshWanted(std::optional<int> tabIndex);  // the list's refresh should run now
    void showSearchListChanged(bool shown);
    void searchTextChanged(const QString& text);
    void historyChanged();

private:
    void build(const std::optional<QString>& searchKeyWord);
    void onListen();
    void openWork(const std::shared_ptr<SearchItem>& item, bool detail);

    SiteRule _siteRule;
    std::optional<APIFromRule> _api;  // none when the rule has no siteId
    bool _failed = false;
    std::vector<ListDataItem> _lists;
    ListDataItem _searchList;
    std::optional<QString> _decryptId;
    bool _showSearchList = false;
    QString _searchText;
    QStringList _historyKeyWords;
    QMetaObject::Connection _historySubscription;
};

Q_DECLARE_METATYPE(std::optional<int>)
