// The route "/discover/searchOnSite": searches one site rule; the search history shows as chips until a
// search is submitted, then the paged results with the search rule's filters.
#pragma once
#include "model/site_rule.h"
#include "widget/navigator.h"

#include <optional>

class DiscoverSearchController;
class FlowLayout;
class QLineEdit;
class QStackedWidget;
class ResultView;

class SearchOnSitePage : public Page {
    Q_OBJECT
public:
    // With a keyword the page opens on its results.
    explicit SearchOnSitePage(SiteRule siteRule, std::optional<QString> searchKeyWord = std::nullopt,
                              QWidget* parent = nullptr);

    DiscoverSearchController* controller() const { return _controller; }
    QLineEdit* searchField() const { return _field; }
    ResultView* results() const { return _results; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHistory();
    void showBody();

    DiscoverSearchController* _controller;
    QLineEdit* _field;
    QStackedWidget* _body;
    QWidget* _history;
    FlowLayout* _chips;
    ResultView* _results = nullptr;
};
