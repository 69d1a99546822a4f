// The state of global search: one keyword searched on every chosen rule at once (or in the favourites),
// the hits merged in rule order and filtered by the match mode, the progress and the search history.
#pragma once
#include "database/app_data_unique.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"
#include "utils/task_slots.h"

#include <optional>

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class OperationControl;
class WorkListModel;

// One hit: the work as its rule returned it, and that rule.
struct SearchResultItem {
    std::shared_ptr<SearchItem> searchItem;
    std::shared_ptr<const SiteRule> siteRule;
};

// A rule whose search failed, and why.
struct SearchFailure {
    QString siteName;
    QString message;
};

namespace GlobalSearch {
// The enabled rules of the search type, in rule order (pinned, level, age).
std::vector<SiteRule> selectRules(std::vector<SiteRule> rules, SearchSiteRuleType type);
// The statement that hands a rule's default filters to its scripts: "params.filters = {...};" or "1+1".
QString filterStatement(const SiteRule& rule);
// Whether a hit passes the match mode: "普通" also takes an author equal to the keyword, "精确" only names
// containing it. Case-sensitive.
bool passes(SearchOption mode, const SearchItem& work, const QString& keyword);
// Rules that need a captcha or a browser are never searched from here.
bool needsInteraction(const SiteRule& rule);
// Why a search answered with an error status failed: the status's description; none for any other answer.
std::optional<QString> statusFailure(const std::optional<QString>& response);
}  // namespace GlobalSearch

class GlobalSearchController : public QObject {
    Q_OBJECT
public:
    // A search setting of the settings record (unset counts as 0), and storing one: the record, made when
    // there is none, is current at once and its write follows.
    static std::int64_t searchSetting(std::optional<std::int64_t> AppDataUnique::* setting);
    static void setSearchSetting(std::optional<std::int64_t> AppDataUnique::* setting, std::int64_t value);

    explicit GlobalSearchController(QObject* parent = nullptr);
    ~GlobalSearchController() override;

    // At most three rule searches of global search run at once in the whole process.
    static TaskSlots& searchPool();

    bool showSearchList() const { return _showSearchList; }
    const QStringList& history() const { return _history; }
    const std::vector<SearchResultItem>& searchResults() const { return _searchResults; }
    const std::vector<SearchResultItem>& filteredResults() const { return _filteredResults; }
    // The rows of filteredResults, for the result list.
    WorkListModel* model() const { return _model; }
    const std::vector<SiteRule>& selectedRules() const { return _selectedRules; }
    const std::vector<SearchFailure>& failures() const { return _failures; }
    DisplayType displayType() const { return _displayType; }
    SearchOption searchFilter() const { return _searchFilter; }
    SearchScope searchScope() const { return _searchScope; }
    double progress() const { return _progress; }
    int successCount() const { return _successCount; }
    int failureCount() const { return _failureCount; }
    int searchGeneration() const { return _searchGeneration; }
    bool isSearching() const { return _searching; }
    // How many rules a search with the stored options would use now.
    int usableRuleCount() const;
    // The hit that shows this work, if any.
    const SearchResultItem* resultOf(const SearchItem* work) const;

    // Searches the keyword as typed; completes when every rule has ended. Rules are read anew for each
    // search, so one imported a moment ago takes part. A later search or stop() drops what this one finds.
    Task<> search(QString keyWord);
    void stop();
    // Typing in the search box brings the history back.
    void setShowSearchList(bool show);
    void clearHistory();
    void removeHistory(const QString& keyWord);
    // Reads the layout, match mode and scope from the settings.
    void getSearchOption();
    // After the options dialog: the stored layout, and the hits filtered anew by the stored match mode and the
    // box's text (not with an empty box).
    void applySearchOption(const QString& boxText);

Q_SIGNALS:
    void historyChanged();
    void showSearchListChanged(bool show);
    void resultsChanged();  // the status line, the option row and the list
    void displayTypeChanged(DisplayType type);
    void usableRulesChanged();

private:
    static Task<> searchRule(QPointer<GlobalSearchController> self, SiteRule rule, int generation, QString keyWord);
    Task<> getListData(QString keyWord, int generation);
    void searchLocal(const QString& keyWord);
    void selectRule();
    void addSearchResult(const SiteRule* rule, std::vector<SearchItem> works, const QString& keyWord);
    struct RuleFailure {
        QString siteName;
        std::optional<QString> message;  // none: the rule found nothing
    };
    void finishRule(bool succeeded, std::optional<RuleFailure> failure);
    void onListen();
    void resetResults();
    void cancelRunning();

    bool _showSearchList = false;
    QStringList _history;
    std::vector<SearchResultItem> _searchResults;
    std::vector<SearchResultItem> _filteredResults;
    std::vector<SiteRule> _selectedRules;
    std::vector<SearchFailure> _failures;
    DisplayType _displayType = DisplayType::list;
    SearchOption _searchFilter = SearchOption::none;
    SearchScope _searchScope = SearchScope::online;
    double _progress = 0;
    int _successCount = 0;
    int _failureCount = 0;
    int _searchGeneration = 0;
    bool _searching = false;
    WorkListModel* _model;
    QMetaObject::Connection _historyWatch;
    QMetaObject::Connection _rulesWatch;
    std::vector<std::shared_ptr<OperationControl>> _running;  // the rules of the current search at work
};
