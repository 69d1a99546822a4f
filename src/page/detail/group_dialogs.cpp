/*
 * Builds the group dialogs as coroutines: each opens a dialog, suspends until it closes and then
 * acts on the outcome. The favourite dialog keeps its ticks in a ManageGroupController of its own,
 * not in the list rows, so the rows can be rebuilt at any moment without losing them. Controllers
 * passed in from outside are held through QPointer and checked again after each wait, before they
 * are used.
 */
#include "page/detail/group_dialogs.h"

#include "page/detail/detail_controller.h"
#include "page/detail/manage_group_controller.h"
#include "widget/dialog.h"
#include "widget/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace GroupDialogs {

namespace {

// The dialog results that lead to a change. The close button gives 0, which matches neither and so
// leaves the favourite as it was.
constexpr int saveResult = 1;
constexpr int removeResult = 2;

// The group rows with their ticks, and a last row that adds a group.
void fillGroups(QStandardItemModel* model, const ManageGroupController& groups) {
    // Clearing deletes the old items, so no QStandardItem pointer may be kept across a refill. The
    // ticks come back because each name is looked up in the controller again.
    model->clear();
    for (const QString& name : groups.groups()) {
        auto* row = new QStandardItem(name);
        row->setCheckable(true);
        row->setEditable(false);
        row->setCheckState(groups.isSelected(name) ? Qt::Checked : Qt::Unchecked);
        row->setToolTip(name);
        row->setSizeHint(QSize(0, 44));
        model->appendRow(row);
    }
    auto* add = new QStandardItem(QStringLiteral("+ 新建分组"));
    add->setEditable(false);
    QFont bold = Theme::font(TextStyle::Body);
    bold.setBold(true);
    add->setFont(bold);
    add->setForeground(Theme::color(ColorRole::Primary));
    // The click handler knows the adding row by this flag and not by its text, so a group that
    // happens to have the same text still acts as a group.
    add->setData(true, Qt::UserRole);
    add->setSizeHint(QSize(0, 44));
    model->appendRow(add);
}

}  // namespace

Task<std::optional<QString>> newGroup(QWidget* host) {
    auto* dialog = new Dialog(host, QStringLiteral("新建分组"));
    auto* field = new QLineEdit(dialog);
    field->setPlaceholderText(QStringLiteral("分组名"));
    field->setAttribute(Qt::WA_InputMethodEnabled);
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1);
    co_return co_await enteredText(dialog, field);
}

Task<> toggleFavorite(QWidget* host, DetailController* controller) {
    // The guard is taken before the first wait, since the raw pointer must not be touched after a
    // suspension.
    const QPointer<DetailController> guard(controller);
    if (!co_await controller->canToggleFavorite() || !guard) co_return;

    auto* dialog = new Dialog(host, QStringLiteral("选择分组"));
    dialog->setDismissible(false);
    // The work is copied into the constructor's argument, so ticking does not alter the work
    // itself. The dialog is the parent and takes the controller, the model and the list with it.
    auto* groups = new ManageGroupController(*controller->searchItem(), dialog);
    auto* model = new QStandardItemModel(dialog);
    auto* list = new QListView(dialog);
    list->setModel(model);
    list->setFrameShape(QFrame::NoFrame);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setMinimumHeight(300);
    list->setUniformItemSizes(true);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setTextElideMode(Qt::ElideRight);
    dialog->body()->addWidget(list);
    fillGroups(model, *groups);
    // A newly added group reaches the list this way: addGroup emits groupsChanged, and the refill
    // shows it unticked above the adding row.
    QObject::connect(groups, &ManageGroupController::groupsChanged, model,
                     [model, groups] { fillGroups(model, *groups); });
    QObject::connect(list, &QListView::clicked, dialog, [dialog, model, groups](const QModelIndex& index) {
        QStandardItem* row = model->itemFromIndex(index);
        if (!row) return;
        if (row->data(Qt::UserRole).toBool()) {
            // Either object may go while the name is being typed, hence the QPointers; a cancelled
            // dialog gives no name and adds nothing.
            launch([](QPointer<Dialog> open, QPointer<ManageGroupController> to) -> Task<> {
                const auto name = co_await newGroup(open);
                if (name && to) to->addGroup(*name);
            }(dialog, groups));
            return;
        }
        // A click on the box itself can already have flipped it through the delegate. Writing the
        // state back from the controller makes box and selection agree wherever the row was
        // clicked.
        groups->toggleSelect(row->text());
        row->setCheckState(groups->isSelected(row->text()) ? Qt::Checked : Qt::Unchecked);
    });
    // Shared between the button's callback and this coroutine. The callback reads the ticks while
    // the dialog's controller is still there, so nothing owned by the dialog is needed after exec.
    // Ticks on A and C give "A|C"; no ticks give an empty text.
    auto chosen = std::make_shared<QString>();
    dialog->addButton(QStringLiteral("关闭"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("取消收藏"), ButtonVariant::Outlined, removeResult);
    dialog->addButton(QStringLiteral("收藏"), ButtonVariant::Filled, saveResult, [groups, chosen] {
        *chosen = groups->selectedText();
        return true;
    });
    const int result = co_await dialog->exec();
    if (!guard) co_return;
    if (result == saveResult)
        co_await guard->saveFavorite(*chosen);
    else if (result == removeResult)
        co_await guard->removeFavorite();
}

// The name is taken by value because it is still needed after the dialog's wait, when a caller's
// string could be gone.
Task<> deleteGroup(QWidget* host, ManageGroupController* controller, QString name) {
    const QPointer<ManageGroupController> guard(controller);
    auto* dialog = new Dialog(host, QStringLiteral("删除分组"));
    dialog->setMessage(
        QStringLiteral("请选择删除类型\n\n[删除分组不保留]  将删除此分组并移除此分组下的所有收藏项目.\n\n"
                       "[仅删除分组]  只删除分组,此分组下的所有收藏项目移动到默认分组."));
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("仅删除分组"), ButtonVariant::Tonal, 1);
    dialog->addButton(QStringLiteral("删除分组不保留"), ButtonVariant::Danger, 2);
    const int result = co_await dialog->exec();
    if (!guard || result <= 0) co_return;
    // Result 1 keeps the works and result 2 does not; cancelling gives 0 and has returned above.
    co_await guard->deleteGroup(name, result == 1);
}

}  // namespace GroupDialogs
