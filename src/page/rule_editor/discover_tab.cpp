/*
 * Lists the discover pages of the rule being edited and turns clicks, keys, menu entries and drops
 * into calls on the controller. The model stores no rows: it reads names and count from the
 * controller and resets itself on `discoverChanged`, which is how a change becomes visible. A page
 * is known only by its position, so a position kept in a menu or dialog is the one from when that
 * was opened. Adding and copying first ask for a name in a dialog, then call the controller if it
 * still exists.
 */
#include "page/rule_editor/discover_tab.h"

#include "page/rule_editor/edit_site_controller.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/row_list.h"
#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A type of the list's own, so that foreign text or files are refused as drops. The payload is the
// dragged row as decimal text, such as "2".
const QString pageMime = QStringLiteral("application/x-korvi-discover-page");

// A page's name in the title style, the reorder handle at the end, a line under every row.
class DiscoverPageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for its rows, so pen, font and render hint are put back at the
        // end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        QColor ground = Theme::color(ColorRole::PageBackground);
        if (option.state & QStyle::State_MouseOver)
            ground = Theme::overlay(ground, Theme::color(ColorRole::OnSurface), 0.08);
        painter->fillRect(row, ground);
        painter->setPen(Theme::color(ColorRole::OutlineVariant));
        // A row draws its lower line, and the first one its upper line too; neighbours thus share
        // a single line instead of showing a double one.
        if (index.row() == 0) painter->drawLine(row.topLeft(), row.topRight());
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        const QFont font = Theme::font(TextStyle::Title);
        painter->setFont(font);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        // The name ends 7 units before the right edge, and the handle starts 6 units before it and
        // is 5 wide. That leaves one unit between them and one at the edge, so a long name is
        // elided before it meets the handle.
        const QRect text = row.adjusted(2 * Theme::unit, 0, -7 * Theme::unit, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->setFont(Icons::font(Icons::Shape::Filled, 24));
        painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter->drawText(QRect(row.right() - 6 * Theme::unit, row.top(), 5 * Theme::unit, row.height()),
                          Qt::AlignCenter, QStringLiteral("reorder"));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 7 * Theme::unit}; }
};

}  // namespace

DiscoverPagesModel::DiscoverPagesModel(EditSiteTabController* controller, QObject* parent)
    : QAbstractListModel(parent), _controller(controller) {
    // A full reset makes the views reread every row, and it also clears their selection and
    // current index. Model indexes held across a change are invalid afterwards.
    connect(controller, &EditSiteTabController::discoverChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int DiscoverPagesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children; answering the count for it would make
    // the list look like an endless tree.
    return parent.isValid() ? 0 : _controller->discoverCount();
}

QVariant DiscoverPagesModel::data(const QModelIndex& index, int role) const {
    // The range check has to come before `discoverRules` is dereferenced: when the count is 0, no
    // row gets past it.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DiscoverRule& page = (*_controller->siteRule().discoverRules)[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return page.name.value_or(QString());
    if (role == Qt::ToolTipRole) return page.name.value_or(QString());
    return {};
}

Qt::ItemFlags DiscoverPagesModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the list itself. Only it takes drops, so the view offers the
    // gaps between rows and not the rows.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList DiscoverPagesModel::mimeTypes() const { return {pageMime}; }

QMimeData* DiscoverPagesModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // Only the first index is carried, which fits the single selection of the list. The caller
    // owns the returned object.
    data->setData(pageMime, QByteArray::number(indexes.front().row()));
    return data;
}

bool DiscoverPagesModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
    return data && data->hasFormat(pageMime);
}

bool DiscoverPagesModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
    if (!data || !data->hasFormat(pageMime)) return false;
    bool ok = false;
    // The row is parsed from text, so a payload that is not a number ends the drop without a move.
    const int from = data->data(pageMime).toInt(&ok);
    if (!ok) return false;
    // Between rows, `row` counts the dragged page itself when it lies above; on a row, the page takes its place.
    const int to = row >= 0 ? (row > from ? row - 1 : row) : (parent.isValid() ? parent.row() : rowCount() - 1);
    // With four pages, dragging row 0 into the gap before row 3 gives `row` 3 and `to` 2, since
    // the page's own removal shifts the gap up. Dragging row 3 into the gap before row 1 gives 1
    // unchanged. A drop on the free space below has `row` -1 and no parent, and moves the page to
    // the end, 3.
    _controller->moveDiscover(from, std::clamp(to, 0, rowCount() - 1));
    return false;
}

bool DiscoverPagesModel::moveRows(const QModelIndex&, int sourceRow, int count, const QModelIndex&,
                                  int destinationChild) {
    // Only a single row can be moved, as the controller takes one position at a time.
    if (count != 1) return false;
    // `destinationChild` names the row to insert before, counted while the source is still in
    // place: from 0 to child 3 ends at 2, from 3 to child 1 ends at 1. Child 0 or 1 for source 0
    // would leave it where it is and gives false. No beginMoveRows is sent, as views follow
    // through the reset on `discoverChanged`.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    if (to == sourceRow || to < 0 || to >= rowCount()) return false;
    _controller->moveDiscover(sourceRow, to);
    return true;
}

DiscoverTab::DiscoverTab(EditSiteTabController* controller, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _model(new DiscoverPagesModel(controller, this)),
      _list(new QListView(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Theme::unit, 0, 0);
    column->setSpacing(0);
    makeRowList(_list, _model, new DiscoverPageDelegate(_list));
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setDragEnabled(true);
    _list->setAcceptDrops(true);
    _list->setDropIndicatorShown(true);
    // Limits drops to rows dragged from this same list.
    _list->setDragDropMode(QAbstractItemView::InternalMove);
    _list->setDefaultDropAction(Qt::MoveAction);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses go to the focused list, not to the tab, so eventFilter() has to watch the list
    // to see the Delete key.
    _list->installEventFilter(this);
    _list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    _list->setSizePolicy(QSizePolicy::Expanding,
                         QSizePolicy::Maximum);  // as tall as its rows, scrolling when they are more
    _list->setAccessibleName(QStringLiteral("发现页列表"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click below the last row hits no index and opens no menu. The point is relative to the
        // viewport, hence the mapping through it and not through the list.
        const QModelIndex index = _list->indexAt(at);
        if (index.isValid()) buildRowMenu(index.row())->popup(_list->viewport()->mapToGlobal(at));
    });
    column->addWidget(_list);
    QPushButton* add = makeButton(QStringLiteral("+ 添加页面"), ButtonVariant::Text, this);
    add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(add, &QPushButton::clicked, this, &DiscoverTab::askToAdd);
    column->addWidget(add);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    column->addWidget(line);
    column->addStretch();
}

// Does nothing when there is no main navigator.
void DiscoverTab::open(int position) {
    if (Navigator* navigator = Navigator::main())
        navigator->push(QStringLiteral("/manageSite/editSite/editDiscover"),
                        {{QStringLiteral("siteRule"), QVariant::fromValue(_controller->siteRule())},
                         {QStringLiteral("index"), position}});
}

QMenu* DiscoverTab::buildRowMenu(int position) {
    auto* menu = new QMenu(this);
    // The menu is built anew for each request and deletes itself on closing; without this, closed
    // menus would pile up as children of the tab.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("副本")), &QAction::triggered, this,
            [this, position] { askToCopy(position); });
    QAction* remove = menu->addAction(QStringLiteral("删除"));
    remove->setShortcut(QKeySequence::Delete);
    // The controller is the context object, so the connection ends with it and the captured
    // pointer is not used after its death.
    connect(remove, &QAction::triggered, _controller,
            [controller = _controller, position] { controller->deleteDiscover(position); });
    return menu;
}

namespace {

// A dialog with one name field: Enter gives the text, "取消" or Esc none.
Task<> askName(QPointer<QWidget> host, QString title, std::function<void(QString)> submitted) {
    auto* dialog = new Dialog(host, title);
    auto* field = new QLineEdit(dialog);
    field->setAccessibleName(title);
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    // The coroutine waits here while the dialog is open, and the tab may be destroyed meanwhile;
    // `host` is a QPointer and turns null then. An empty optional means no name was given, and
    // nothing is submitted.
    const std::optional<QString> typed = co_await enteredText(dialog, field);
    if (typed && host) submitted(*typed);
}

}  // namespace

void DiscoverTab::askToAdd() {
    // The controller is held weakly, because it may be gone by the time the name is entered.
    launch(askName(this, QStringLiteral("新建页面"), [controller = QPointer(_controller)](QString name) {
        if (controller) controller->addDiscoverPage(name);
    }));
}

void DiscoverTab::askToCopy(int position) {
    launch(askName(this, QStringLiteral("创建副本"), [controller = QPointer(_controller), position](QString name) {
        if (controller) controller->copyDiscoverPage(position, name);
    }));
}

bool DiscoverTab::eventFilter(QObject* watched, QEvent* event) {
    // Without a current row, as in an empty list, the key passes on to the list. Otherwise it is
    // consumed here, so the list does not handle it as well.
    if (watched == _list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && _list->currentIndex().isValid()) {
        _controller->deleteDiscover(_list->currentIndex().row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
