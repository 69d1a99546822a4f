// The state of a change of source: the work's name searched on the other enabled rules of its site type,
// ten rules at a time, and the hits that match it, in the order they arrive.
#pragma once
#include "page/search/global_search_controller.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <vector>

class WorkListModel;

class ChangeSourceController : public QObject {
    Q_OBJECT
public:
    static constexpr int workerCount = 10;

    // The work is shared with the page that opened the change: a work without a site type takes its rule's.
    explicit ChangeSourceController(std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    ~ChangeSourceController() override;

    // Reads the rules to search, then starts the search after startDelay().
    void init();
    // Starts the workers and returns at once.
    void search();

    // The pause between opening and searching: a second, unless a test shortens it.
    static std::chrono::milliseconds startDelay();
    static void setStartDelay(std::chrono::milliseconds delay);
    // Whether a hit is the same work: its name contains the keyword or an author equals it.
    static bool matches(const SearchItem& hit, const QString& keyword);

    const std::shared_ptr<SearchItem>& searchItem() const { return _searchItem; }
    const std::vector<SearchResultItem>& searchItems() const { return _searchItems; }
    WorkListModel* model() const { return _model; }
    const std::vector<SiteRule>& useSiteRules() const { return _useSiteRules; }
    const std::vector<SearchFailure>& failures() const { return _failures; }
    int successCount() const { return _successCount; }
    int failureCount() const { return _failureCount; }
    int searchGeneration() const { return _searchGeneration; }
    // Finished rules over all rules, 0 to 1; 0 before the rules are known or when there are none.
    double progress() const;
    const SearchResultItem* resultOf(const SearchItem* work) const;

Q_SIGNALS:
    void changed();  // the status row and the hits

private:
    static Task<> worker(QPointer<ChangeSourceController> self, std::vector<SiteRule> rules, int generation,
                         QString keyword);
    void addHits(const SiteRule& rule, std::vector<SearchItem> works, const QString& keyword);

    std::shared_ptr<SearchItem> _searchItem;
    std::vector<SearchResultItem> _searchItems;
    std::vector<SiteRule> _useSiteRules;
    std::vector<SearchFailure> _failures;
    WorkListModel* _model;
    int _searchGeneration = 0;
    int _successCount = 0;
    int _failureCount = 0;
};
