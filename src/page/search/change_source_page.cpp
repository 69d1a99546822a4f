/*
 * Shows the progress and hits of a change of source and returns the chosen hit to whoever opened
 * the page. The controller does the searching; each of its changed() signals leads to refresh(),
 * which derives the whole display anew from the controller's state, so no display state is kept
 * here.
 */
#include "page/search/change_source_page.h"

#include "page/search/change_source_controller.h"
#include "page/search/search_status_line.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

ChangeSourcePage::ChangeSourcePage(std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent),
      _controller(new ChangeSourceController(std::move(work), this)),
      _statusLine(new SearchStatusLine(this)),
      _body(new QStackedWidget(this)),
      _status(new StatusView(this)),
      _list(new WorkListView(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("换源"));
    frame.content->setContentsMargins(0, 0, 0, 0);
    frame.content->setSpacing(0);
    frame.content->addWidget(_statusLine);

    _list->setModel(_controller->model());
    _list->setCardOptions({.siteLabels = true});
    _list->viewport()->setAutoFillBackground(false);
    _body->addWidget(_list);
    _body->addWidget(_status);
    frame.content->addWidget(_body, 1);
    connect(_list, &WorkListView::workActivated, this, &ChangeSourcePage::choose);
    // Connected before init(), which already emits changed() once the rules are known.
    connect(_controller, &ChangeSourceController::changed, this, &ChangeSourcePage::refresh);
    _controller->init();
    refresh();
}

void ChangeSourcePage::choose(const std::shared_ptr<SearchItem>& hit) {
    if (!hit) return;
    // The hit as its rule returned it; the caller merges it into its work.
    if (Navigator* navigator = Navigator::main()) navigator->close(this, QVariant::fromValue(hit));
}

void ChangeSourcePage::refresh() {
    const bool noRules = _controller->useSiteRules().empty();
    const double progress = _controller->progress();
    // Progress is also 0 when there are no rules, so that case is taken out first; otherwise the
    // page would go on showing the loading view.
    const bool running = !noRules && progress < 1;
    _statusLine->showState(noRules, progress, _controller->failures());
    // Hits are shown as soon as there are some, even while other rules still run. Without hits, 3
    // of 4 rules finished (0.75) still shows loading, and 4 of 4 shows the empty text.
    if (!_controller->searchItems().empty()) {
        _body->setCurrentWidget(_list);
    } else if (running) {
        _status->showLoading();
        _body->setCurrentWidget(_status);
    } else {
        _status->showEmpty(
            noRules ? QStringLiteral("没有同类型的其他规则") : QStringLiteral("其他规则没有找到这本作品"),
            QStringLiteral("search_off"));
        _body->setCurrentWidget(_status);
    }
}
