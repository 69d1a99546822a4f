/*
 * Builds the search page from a search box in the title bar and a stack of two bodies, and ties
 * them to a controller that holds the search state. Input goes to the controller as calls; its
 * signals come back to the refresh methods, which read that state anew each time instead of
 * keeping a copy. Any change of the box's text asks for the history body, while Return or a chip
 * starts a search through submit(). Hits are opened by looking the work up in the controller
 * again, since opening needs the rule that found it.
 */
#include "page/search/global_search_page.h"

#include "page/detail/detail_controller.h"
#include "page/search/global_search_controller.h"
#include "page/search/history_chips.h"
#include "page/search/search_option_page.h"
#include "page/search/search_status_line.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/route_arguments.h"
#include "widget/status_view.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text shows the string literally; under the label's default automatic detection, text
    // that looks like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = Theme::font(TextStyle::TitleSmall);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

GlobalSearchPage::GlobalSearchPage(QWidget* parent)
    : Page(parent),
      _controller(new GlobalSearchController(this)),
      _box(new QLineEdit),
      _body(new QStackedWidget(this)),
      _chips(new HistoryChips(this)),
      _statusLine(new SearchStatusLine(this)),
      _results(new QStackedWidget(this)),
      _resultStatus(new StatusView(this)),
      _list(new WorkListView(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QString(), false);
    // The frame adds no margins, so the hit list reaches the page's edges; the option rows and the
    // history column set their own insets.
    frame.content->setContentsMargins(0, 0, 0, 0);
    frame.content->setSpacing(0);

    // The search box in the title's place.
    _box->setProperty("variant", QStringLiteral("pill"));
    _box->setPlaceholderText(QStringLiteral("搜索"));
    setFocusProxy(_box);  // opening the page, typing goes into the box
    _box->addAction(Icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _clear = _box->addAction(Icons::icon(QStringLiteral("close")), QLineEdit::TrailingPosition);
    _clear->setToolTip(QStringLiteral("清除"));
    _clear->setVisible(false);
    // The filter goes on after _clear has been created, because eventFilter() uses that action on
    // every focus change of the box.
    _box->installEventFilter(this);
    frame.bar->setTitleWidget(_box);
    // Emptying the box fires textChanged and so returns to the history; giving up the focus then
    // hides this button through eventFilter().
    connect(_clear, &QAction::triggered, this, [this] {
        _box->clear();
        _box->clearFocus();
    });
    // This fires for setText() and clear() as well as for typing, so code that fills the box also
    // switches to the history.
    connect(_box, &QLineEdit::textChanged, this, [this] { _controller->setShowSearchList(false); });
    connect(_box, &QLineEdit::returnPressed, this, [this] { submit(_box->text()); });
    QPushButton* cancel = makeButton(QStringLiteral("取消"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &GlobalSearchPage::cancel);

    // The history body: options, the recent keywords.
    auto* history = new QWidget(this);
    auto* historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, 0);
    historyColumn->setSpacing(Theme::unit);
    historyColumn->addWidget(makeOptionRow(&_historyOptionLabel));
    auto* recent = new QHBoxLayout;
    recent->addWidget(boldLabel(QStringLiteral("最近搜索"), history), 1);
    QPushButton* clearAll = makeButton(QStringLiteral("清空"), ButtonVariant::Text, history);
    recent->addWidget(clearAll);
    historyColumn->addLayout(recent);
    historyColumn->addWidget(_chips, 1);
    connect(clearAll, &QPushButton::clicked, _controller, &GlobalSearchController::clearHistory);
    // The box is filled before the search starts. The other way round, the textChanged handler
    // would ask for the history after the search had begun, and the hits would be covered by it.
    connect(_chips, &HistoryChips::keywordActivated, this, [this](const QString& keyword) {
        _box->setText(keyword);
        submit(keyword);
    });
    connect(_chips, &HistoryChips::keywordRemoveRequested, _controller, &GlobalSearchController::removeHistory);
    // Presses and wheel turns on an item view arrive at its viewport, so the filter is set there
    // and not on the view itself.
    _chips->viewport()->installEventFilter(this);

    // The result body: progress, options, the hits.
    auto* results = new QWidget(this);
    auto* resultColumn = new QVBoxLayout(results);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(0);
    resultColumn->addWidget(_statusLine);
    auto* optionRow = makeOptionRow(&_resultOptionLabel);
    optionRow->setContentsMargins(2 * Theme::unit, 0, 2 * Theme::unit, 0);
    resultColumn->addWidget(optionRow);
    _list->setModel(_controller->model());
    _list->setCardOptions({.siteLabels = true});
    _list->setWideAspects({.twoColumns = 1.3, .automatic = 1.5});
    // displayTypeChanged reports later changes; the layout the controller already has must be
    // handed over here.
    _list->setDisplayType(_controller->displayType());
    _list->viewport()->installEventFilter(this);
    _list->viewport()->setAutoFillBackground(false);
    _results->addWidget(_list);
    _results->addWidget(_resultStatus);
    resultColumn->addWidget(_results, 1);
    connect(_list, &WorkListView::workActivated, this,
            [this](const std::shared_ptr<SearchItem>& work) { openWork(work, false); });
    // The menu request opens no menu: it goes straight to the work's content, so the position is
    // ignored.
    connect(_list, &WorkListView::workMenuRequested, this,
            [this](const std::shared_ptr<SearchItem>& work, const QPoint&) { openWork(work, true); });

    // The order fixes the indexes refreshBody() uses: 0 is the history, 1 the results.
    _body->addWidget(history);
    _body->addWidget(results);
    frame.content->addWidget(_body, 1);

    connect(_controller, &GlobalSearchController::historyChanged, this,
            [this] { _chips->setKeywords(_controller->history()); });
    connect(_controller, &GlobalSearchController::showSearchListChanged, this, &GlobalSearchPage::refreshBody);
    connect(_controller, &GlobalSearchController::resultsChanged, this, &GlobalSearchPage::refreshResults);
    connect(_controller, &GlobalSearchController::displayTypeChanged, _list, &WorkListView::setDisplayType);
    connect(_controller, &GlobalSearchController::usableRulesChanged, this, &GlobalSearchPage::refreshRuleCount);
    // First fill from the controller's present state. It comes last because refreshRuleCount()
    // writes to both option labels, and these pointers are set only once makeOptionRow() has run
    // for each body.
    _chips->setKeywords(_controller->history());
    refreshRuleCount();
    refreshResults();
    refreshBody();
}

// Called once for each body. The new label is handed back through the pointer, so that
// refreshRuleCount() can keep both texts alike; both buttons open the same dialog.
QWidget* GlobalSearchPage::makeOptionRow(QLabel** label) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *label = boldLabel(QString(), row);
    layout->addWidget(*label, 1);
    auto* options = new IconButton(QStringLiteral("filter_list"), QStringLiteral("搜索设置"), row);
    layout->addWidget(options);
    connect(options, &QAbstractButton::clicked, this, [this] { launch(showSearchOption()); });
    return row;
}

void GlobalSearchPage::submit(const QString& keyword) {
    // Losing the focus also hides the clear button, by way of eventFilter().
    _box->clearFocus();
    // search() takes its keyword by value, so the running task has its own copy and does not
    // depend on the caller's reference.
    launch(_controller->search(keyword));
}

Task<> GlobalSearchPage::showSearchOption() {
    // The page can be destroyed while the dialog is open. The guard lives in the coroutine's
    // frame, and no member may be touched after the wait until it has been tested.
    const QPointer<GlobalSearchPage> self(this);
    co_await SearchOptionPage::show(this);
    if (!self) co_return;
    _controller->applySearchOption(_box->text());
    // The label names the scope chosen in the dialog, so it is rewritten even when the hits stay
    // as they were.
    refreshRuleCount();
}

void GlobalSearchPage::cancel() {
    // Without a navigator there is nothing to close the page with, so that case stops the search
    // too. The null test must stay first, as the route name is read through the pointer.
    Navigator* navigator = Navigator::main();
    // As a home tab the page stays and only the search stops.
    if (!navigator || navigator->currentRouteName() == u"/appinit")
        _controller->stop();
    else
        navigator->close(this);
}

void GlobalSearchPage::refreshBody() { _body->setCurrentIndex(_controller->showSearchList() ? 1 : 0); }

void GlobalSearchPage::refreshRuleCount() {
    // The scope is read from the dialog's option list, not from the controller's searchScope() as
    // in refreshResults(). It relies on the scope being the first entry of options().
    const bool local = SearchOptionPage::current(SearchOptionPage::options()[0]) == int(SearchScope::locale);
    // With five usable rules the online text reads "搜索设置(已选5个规则)"; the local text carries no
    // count, as no rule takes part.
    const QString text = local ? QStringLiteral("搜索设置(本地收藏)")
                               : QStringLiteral("搜索设置(已选%1个规则)").arg(_controller->usableRuleCount());
    _historyOptionLabel->setText(text);
    _resultOptionLabel->setText(text);
}

// Hits win over everything else: at progress 0.4 one filtered hit already shows the list, while
// none shows the loading view. At progress 1 without hits the empty view appears.
void GlobalSearchPage::refreshResults() {
    const bool online = _controller->searchScope() == SearchScope::online;
    // An empty rule list matters for an online search alone; a local one needs no rules.
    const bool noRules = online && _controller->selectedRules().empty();
    // Without rules the page counts as not running whatever the progress says, so it asks for an
    // import instead of showing the loading view.
    const bool running = !noRules && _controller->progress() < 1;
    _statusLine->showState(noRules, _controller->progress(), _controller->failures());
    if (!_controller->filteredResults().empty()) {
        _results->setCurrentWidget(_list);
    } else if (running) {
        _resultStatus->showLoading();
        _results->setCurrentWidget(_resultStatus);
    } else {
        _resultStatus->showEmpty(noRules ? QStringLiteral("导入规则后即可搜索") : QStringLiteral("没有找到结果"),
                                 QStringLiteral("search_off"));
        _results->setCurrentWidget(_resultStatus);
    }
}

void GlobalSearchPage::openWork(const std::shared_ptr<SearchItem>& work, bool content) {
    // The list passes on the work alone, and the rule comes from the controller's hit. A work that
    // is no longer among the hits gives null and opens nothing.
    const SearchResultItem* hit = _controller->resultOf(work.get());
    if (!hit || !hit->siteRule) return;
    if (content) {
        launch(DetailController::openContent(*hit->siteRule, work));
        return;
    }
    if (Navigator* navigator = Navigator::main())
        navigator->push(QStringLiteral("/detail"), RouteArguments::ofWork(*hit->siteRule, work));
}

// The clear button is visible just while the box has the focus, whether or not it holds text.
bool GlobalSearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _box && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _clear->setVisible(event->type() == QEvent::FocusIn);
    else if ((watched == _list->viewport() || watched == _chips->viewport()) &&
             (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel))
        _box->clearFocus();  // dragging the list puts the keyboard away
    // Events are watched, not consumed: the press that takes the focus from the box still reaches
    // the list or chip below it.
    return Page::eventFilter(watched, event);
}
