/*
 * Shows the groups as a list between a row for all favourites and a row that adds a group. Every
 * row carries its kind, and activate and deleteRow decide by that kind what a row may do. Actions
 * go to the controller, whose groupsChanged signal leads back to rebuild, so the list is never
 * patched in place. Deleting is reached through the Delete key or a context menu, both caught by
 * the event filter.
 */
#include "page/detail/manage_group_page.h"

#include "page/detail/group_dialogs.h"
#include "page/detail/manage_group_controller.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPixmap>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Holds the RowKind as an int.
constexpr int kindRole = Qt::UserRole + 1;
}

// The controller and model are created before the list is filled, and rebuild runs last because it
// needs all three.
ManageGroupPage::ManageGroupPage(QWidget* parent)
    : Page(parent), _controller(new ManageGroupController(std::nullopt, this)), _model(new QStandardItemModel(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("管理分组"));
    _list = new QListView(frame.contentWidget);
    _list->setModel(_model);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setTextElideMode(Qt::ElideRight);
    _list->setUniformItemSizes(true);
    _list->setSpacing(2);
    _list->setAutoFillBackground(false);
    _list->viewport()->setAutoFillBackground(false);
    _list->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Two filters are needed: key presses arrive at the list, which has the focus, while context
    // menu events arrive at its viewport.
    _list->installEventFilter(this);
    _list->viewport()->installEventFilter(this);
    frame.content->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    frame.content->addWidget(_list, 1);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { activate(index.row()); });
    // Makes rows usable from the keyboard, for example with Enter.
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { activate(index.row()); });
    connect(_controller, &ManageGroupController::groupsChanged, this, &ManageGroupPage::rebuild);
    // Icons, fonts and colours are fixed in the items when they are made, so a theme change needs
    // new items.
    connect(&Theme::instance(), &Theme::changed, this, &ManageGroupPage::rebuild);
    rebuild();
}

void ManageGroupPage::rebuild() {
    // Clearing the model drops the current index, so its row number is remembered and set again at
    // the end. If the last of four rows was current and one group went, row 3 no longer exists and
    // nothing is made current.
    const int keep = _list->currentIndex().row();
    _model->clear();
    const auto current = _controller->current();
    const QIcon check = Icons::icon(QStringLiteral("check"), ColorRole::Primary);
    // Rows without the mark keep its room, so that every name starts at the same place.
    QPixmap room(24, 24);
    room.fill(Qt::transparent);
    const QIcon none(room);
    const auto add = [this](const QString& text, RowKind kind) {
        auto* row = new QStandardItem(text);
        row->setData(int(kind), kindRole);
        row->setToolTip(text);
        row->setSizeHint(QSize(0, 48));
        _model->appendRow(row);
        return row;
    };
    QStandardItem* all = add(ManageGroupController::allLabel, RowKind::All);
    all->setIcon(!current ? check : none);
    for (const QString& name : _controller->groups()) {
        QStandardItem* row = add(name, RowKind::Group);
        // An unset current group equals no name, so the mark is then on the first row alone.
        row->setIcon(current == name ? check : none);
        row->setToolTip(name + QStringLiteral("\n右键或按 Delete 键删除"));
    }
    QStandardItem* more = add(QStringLiteral("+ 新建分组"), RowKind::Add);
    QFont bold = Theme::font(TextStyle::TitleSmall);
    bold.setBold(true);
    more->setFont(bold);
    more->setForeground(Theme::color(ColorRole::Primary));
    more->setTextAlignment(Qt::AlignCenter);
    if (keep >= 0 && keep < _model->rowCount()) _list->setCurrentIndex(_model->index(keep, 0));
}

// The row's text doubles as the group name, so the text of a group row must stay exactly the name.
// A row outside the model has no item and is ignored.
void ManageGroupPage::activate(int row) {
    QStandardItem* item = _model->item(row);
    if (!item) return;
    switch (RowKind(item->data(kindRole).toInt())) {
        // "所有收藏" shows every favourite: the unset current group.
        case RowKind::All: launch(_controller->selectGroup(std::nullopt)); break;
        case RowKind::Group: launch(_controller->selectGroup(item->text())); break;
        case RowKind::Add:
            launch([](QPointer<ManageGroupPage> page) -> Task<> {
                // The page may be closed while the name is entered; it is checked again before its
                // controller is used.
                const auto name = co_await GroupDialogs::newGroup(page);
                if (name && page) page->_controller->addGroup(*name);
            }(this));
            break;
    }
}

void ManageGroupPage::deleteRow(int row) {
    QStandardItem* item = _model->item(row);
    // Keeps the two fixed rows from being deleted. The Delete key sends whatever row is current,
    // including -1 when there is none.
    if (!item || RowKind(item->data(kindRole).toInt()) != RowKind::Group) return;
    launch(GroupDialogs::deleteGroup(this, _controller, item->text()));
}

bool ManageGroupPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            deleteRow(_list->currentIndex().row());
            return true;
        }
    }
    if (watched == _list->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The event was sent to the viewport, so its position is already in the coordinates
        // indexAt expects. Empty space gives row -1 and thus no item.
        const int row = _list->indexAt(menuEvent->pos()).row();
        QStandardItem* item = _model->item(row);
        // Handled without a menu: only group rows offer one.
        if (!item || RowKind(item->data(kindRole).toInt()) != RowKind::Group) return true;
        auto* menu = new QMenu(this);
        // popup() returns at once, so the menu cannot be a local object and has to delete itself
        // when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* remove =
            menu->addAction(Icons::icon(QStringLiteral("delete"), ColorRole::Error), QStringLiteral("删除"));
        connect(remove, &QAction::triggered, this, [this, row] { deleteRow(row); });
        menu->popup(menuEvent->globalPos());
        return true;
    }
    return Page::eventFilter(watched, event);
}
