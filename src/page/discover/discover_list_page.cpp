/*
 * Builds the tab's widgets around one DiscoverListModel and keeps them in step with it. The search
 * field, the type menu and the layout button change the model, and its signals come back to
 * showState, which picks one of three stacked pages, and to applyLayout, which switches the view
 * between rows and grid cells. Clicking a rule, or a button of the empty page, leaves the tab
 * through Navigator.
 */
#include "page/discover/discover_list_page.h"

#include "page/discover/discover_list_model.h"
#include "page/discover/rule_tile_delegate.h"
#include "widget/app_bar.h"
#include "widget/button_menu.h"
#include "widget/buttons.h"
#include "widget/image_loader.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/row_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>

namespace {
// The position is the site type that openTypeMenu passes to select(), so the order matters. The
// loop there runs to a fixed 5 and has to grow with this table.
const char* const typeLabels[] = {"图片", "音频", "视频", "RSS", "文字"};
}  // namespace

DiscoverListPage::DiscoverListPage(QWidget* parent)
    : QWidget(parent),
      _model(new DiscoverListModel(this)),
      _search(new QLineEdit(this)),
      _body(new QStackedWidget(this)),
      _list(new QListView(this)),
      _loading(new StatusView(this)),
      _empty(new QWidget(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("发现"), false);
    frame.content->setContentsMargins(0, Theme::unit, 0, 0);
    frame.content->setSpacing(Theme::unit);
    _layoutButton = frame.bar->addAction(QStringLiteral("view_list"), QStringLiteral("切换布局"));
    _typeButton = frame.bar->addAction(QStringLiteral("filter_list"), QStringLiteral("类型"));
    connect(_layoutButton, &QAbstractButton::clicked, _model, &DiscoverListModel::toggleDisplayType);
    connect(_typeButton, &QAbstractButton::clicked, this, &DiscoverListPage::openTypeMenu);

    addSearchRow(frame, _search, QStringLiteral("搜索名称或host或简介"));
    // Clearing the field passes an empty string, not nullopt.
    connect(_search, &QLineEdit::textChanged, _model, [this](const QString& text) { _model->getRulesByName(text); });

    _delegate = new RuleTileDelegate(_list->viewport());
    makeRowList(_list, _model, _delegate);
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setResizeMode(QListView::Adjust);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The row serves directly as the index into showRules(), so the bounds are checked before
        // the vector is read.
        if (!index.isValid() || index.row() >= int(_model->showRules().size())) return;
        Navigator::main()->push(
            QStringLiteral("/discover"),
            {{QStringLiteral("siteRule"), QVariant::fromValue(_model->showRules()[size_t(index.row())])}});
    });
    connect(_list, &QListView::activated, _list, &QListView::clicked);
    // The handler learns nothing about which image changed, so the whole viewport repaints.
    connect(&ImageLoader::instance(), &ImageLoader::changed, _list->viewport(),
            [this] { _list->viewport()->update(); });

    // No rule: where rules come from.
    auto* emptyRow = new QHBoxLayout(_empty);
    // With newRule the route gets a "siteRule" argument that is present but null; the other routes
    // get no arguments at all.
    const struct {
        const char* text;
        const char* route;
        bool newRule;
    } actions[] = {{"网络导入", "/improtRule", false},
                   {"新建站点", "/manageSite/editSite", true},
                   {"站点管理", "/manageSite", false}};
    for (const auto& action : actions) {
        QPushButton* button = makeButton(QString::fromUtf8(action.text), ButtonVariant::Text, _empty);
        const QString route = QString::fromUtf8(action.route);
        const bool newRule = action.newRule;
        connect(button, &QPushButton::clicked, this, [route, newRule] {
            Navigator::main()->push(route,
                                    newRule ? QVariantMap{{QStringLiteral("siteRule"), QVariant()}} : QVariantMap());
        });
        emptyRow->addStretch();
        emptyRow->addWidget(button);
    }
    // Closes the row with a stretch, so the three buttons have equal space before, between and
    // after them.
    emptyRow->addStretch();
    auto* emptyPage = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addWidget(_empty);
    emptyColumn->addStretch();

    // The order of these three calls gives the indices 0, 1 and 2 that showState uses.
    _body->addWidget(_loading);
    _body->addWidget(emptyPage);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);
    _loading->showLoading();

    connect(_model, &DiscoverListModel::rulesChanged, this, &DiscoverListPage::showState);
    connect(_model, &DiscoverListModel::loadingChanged, this, &DiscoverListPage::showState);
    connect(_model, &DiscoverListModel::displayTypeChanged, this, &DiscoverListPage::applyLayout);
    // Comes after the connections, so signals sent by init() are received. applyLayout then runs
    // once directly, in case no displayTypeChanged came.
    _model->init();
    applyLayout();
}

// Loading wins over the number of rules, so the empty page does not show before the rules are
// there. A search or type that matches nothing also leads to the empty page.
void DiscoverListPage::showState() {
    if (_model->isLoading())
        _body->setCurrentIndex(0);
    else
        _body->setCurrentIndex(_model->showRules().empty() ? 1 : 2);
}

void DiscoverListPage::applyLayout() {
    const bool grid = _model->displayType() != 0;
    // The symbol of what is shown.
    _layoutButton->setIconName(grid ? QStringLiteral("grid_view") : QStringLiteral("view_list"));
    _list->setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    // setViewMode adjusts only properties that were never set explicitly, so after the first call
    // movement, wrapping and flow have to be set for both layouts.
    _list->setMovement(QListView::Static);
    _list->setWrapping(grid);
    _list->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    _list->setSpacing(0);
    if (grid) {
        // Cells at most 120 wide, sharing the width evenly.
        const int width = std::max(1, _list->viewport()->width() - 1);
        // Rounds up so that no cell exceeds the maximum. With a width of 400 and a maximum of 120,
        // (400 + 119) / 120 gives 4 columns of 100; rounding down would give 3 of 133.
        const int columns = std::max(1, (width + RuleTileDelegate::maxCellWidth - 1) / RuleTileDelegate::maxCellWidth);
        const QSize cell(width / columns, RuleTileDelegate::cellHeight);
        _delegate->setGrid(true, cell);
        _list->setGridSize(cell);
    } else {
        _delegate->setGrid(false);
        _list->setGridSize({});
    }
    _list->doItemsLayout();
}

void DiscoverListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the grid's cell size is computed from the width, so rows need no new layout here.
    if (_model->displayType() != 0) applyLayout();
}

// The menu is built anew at each opening, so the check mark follows the model's current type.
void DiscoverListPage::openTypeMenu() {
    QList<ButtonMenuItem> items;
    const auto entry = [this](const QString& title, int type) {
        return ButtonMenuItem{title,
                              [this, type] { _model->select(type); },
                              {},
                              _model->selectType() == type ? QStringLiteral("check") : QString()};
    };
    items << entry(QStringLiteral("全部"), -1);
    for (int type = 0; type < 5; ++type) items << entry(QString::fromUtf8(typeLabels[type]), type);
    showButtonMenu(_typeButton, items);
}
