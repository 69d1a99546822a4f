/*
 * Joins the filters, the works and the page field of one list to the controller they share.
 * RefreshableList asks for pages through load(), which runs the controller's refresh or loadMore
 * and maps the outcome to what the list understands. The controller answers with signals that
 * carry a tab index, and a view acts only on its own. The jump box lies outside the layout, so
 * showEvent and resizeEvent place it by hand.
 */
#include "page/discover/result_view.h"

#include "page/discover/discover_search_controller.h"
#include "page/discover/filter_view.h"
#include "widget/buttons.h"
#include "widget/refreshable_list.h"
#include "widget/theme.h"
#include "widget/work_list_view.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The return after the switch covers a value outside the named outcomes and ends the paging.
RefreshableList::Page pageOf(LoadOutcome outcome) {
    switch (outcome) {
        case LoadOutcome::Success: return RefreshableList::Page::More;
        case LoadOutcome::NoMore:
        case LoadOutcome::Stale: return RefreshableList::Page::End;
        case LoadOutcome::Failure: return RefreshableList::Page::Failed;
    }
    return RefreshableList::Page::End;
}

// A free coroutine with its arguments by value: they live in its own frame, so it does not depend
// on the view that started it. The controller may be gone by the time the list asks, which counts
// as the end. After the await only the outcome is used, not the controller.
Task<RefreshableList::Page> load(QPointer<DiscoverSearchController> controller, std::optional<int> tabIndex,
                                 bool first) {
    if (!controller) co_return RefreshableList::Page::End;
    co_return pageOf(co_await (first ? controller->refresh(tabIndex) : controller->loadMore(tabIndex)));
}

// The small raised box that holds "到顶部" and the page field.
class JumpBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(ColorRole::OutlineVariant), 1));
        painter.setBrush(Theme::color(ColorRole::SurfaceContainerHigh));
        // Half a pixel inwards puts the one pixel pen on pixel centres: a box 100 wide is outlined
        // from 0.5 to 99.5, so the border is not cut at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

// _page is created inside _jump, so _jump must stay declared before it in the class: members are
// initialised in that order. _list is set in the body, because it wraps _works, and before the
// signals that use it are connected.
ResultView::ResultView(DiscoverSearchController* controller, std::optional<int> tabIndex, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _tabIndex(tabIndex),
      _filters(new FilterView(controller, tabIndex, this)),
      _works(new WorkListView(this)),
      _jump(new JumpBox(this)),
      _page(new QLineEdit(_jump)) {
    const ListDataItem& data = controller->list(tabIndex);
    _works->setModel(data.items);
    _works->setWideAspects({.twoColumns = 1.5, .automatic = 1.3});
    _works->setDisplayType(data.displayType);
    _works->setCardOptions({.switchNetworkAdapter = controller->siteRule().switchNetworkAdapter.value_or(false),
                            .decryptId = controller->decryptId()});
    _list = new RefreshableList(_works, this);
    const QPointer<DiscoverSearchController> guard(controller);
    _list->setRefresh([guard, tabIndex] { return load(guard, tabIndex, true); });
    _list->setLoadMore([guard, tabIndex] { return load(guard, tabIndex, false); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Theme::unit, 0, 0);
    column->setSpacing(Theme::unit);
    column->addWidget(_filters);
    column->addWidget(_list, 1);

    connect(_works, &WorkListView::workActivated, controller, &DiscoverSearchController::onOpenContent);
    // The controller is also the context of this connection, so the lambda with its raw pointer is
    // dropped when the controller is destroyed.
    connect(_works, &WorkListView::workMenuRequested, controller,
            [controller](std::shared_ptr<SearchItem> work, const QPoint&) { controller->onOpenDetail(work); });
    connect(controller, &DiscoverSearchController::listChanged, this, [this](std::optional<int> changed) {
        // Views on one controller all hear this signal. Two empty optionals are equal, so the
        // search list reacts to a signal without an index.
        if (changed != _tabIndex) return;
        _filters->showSelection();
        showPage();
    });
    connect(controller, &DiscoverSearchController::refreshWanted, this, [this](std::optional<int> wanted) {
        if (wanted == _tabIndex) _list->refresh();
    });

    // "到顶部" and the page field, at the lower right over the list.
    auto* jumpRow = new QHBoxLayout(_jump);
    jumpRow->setContentsMargins(Theme::unit / 2, Theme::unit / 2, Theme::unit, Theme::unit / 2);
    jumpRow->setSpacing(Theme::unit / 2);
    QPushButton* top = makeButton(QStringLiteral("到顶部"), ButtonVariant::Text, _jump);
    connect(top, &QPushButton::clicked, _works, &QAbstractItemView::scrollToTop);
    jumpRow->addWidget(top);
    // QLineEdit emits returnPressed only for input its validator accepts, so Enter in an empty
    // field does not reach jump().
    _page->setValidator(new QIntValidator(0, 99999, _page));
    _page->setAlignment(Qt::AlignCenter);
    _page->setFrame(false);
    _page->setFixedWidth(56);
    _page->setToolTip(QStringLiteral("跳转到页"));
    connect(_page, &QLineEdit::returnPressed, this, [this] { _controller->jump(_tabIndex, _page->text()); });
    jumpRow->addWidget(_page);
    auto* suffix = new QLabel(QStringLiteral("页"), _jump);
    jumpRow->addWidget(suffix);
    // _list was created after _jump and would otherwise cover it.
    _jump->raise();
    showPage();
}

// Shows one less than the controller's page: a page of 3 reads "2", and a page of 1 reads "0",
// which the validator admits. While the field has focus its text is left alone, so a load that
// finishes does not overwrite a number being typed.
void ResultView::showPage() {
    if (!_page->hasFocus()) _page->setText(QString::number(_controller->list(_tabIndex).page - 1));
}

void ResultView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeJump();
    // A tab loads when it is first shown; the search list waits for a search.
    if (!std::exchange(_shown, true) && _tabIndex && _controller->hasDiscoverRules()) _list->refresh();
}

void ResultView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeJump();
}

// No layout sizes the box, so adjustSize() must come before its width and height are read. In a
// view 400 wide, a box of 120 with a margin of 16 starts at x 264.
void ResultView::placeJump() {
    _jump->adjustSize();
    const int margin = 2 * Theme::unit;
    _jump->move(width() - _jump->width() - margin, height() - _jump->height() - margin);
    _jump->raise();
}
