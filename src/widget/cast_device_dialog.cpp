/*
 * Shows the renderers found so far in a dialog while the search goes on, and returns the one
 * clicked or nothing. The coroutine starts the search, waits for the dialog and then stops the
 * search. Meanwhile the two lambdas write to its locals `shown` and `chosen` by reference, so the
 * frame must live until the dialog has ended.
 */
#include "widget/cast_device_dialog.h"

#include "media/cast_controller.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace CastDeviceDialog {

Task<std::optional<DlnaRenderer>> exec(QWidget* host, CastController* cast) {
    // The controller may be destroyed during the wait; the pointer is then null, and both the
    // refresh and the final stop are skipped.
    const QPointer<CastController> controller(cast);
    cast->search();
    auto* dialog = new Dialog(host, QStringLiteral("投屏"));
    auto* searching = new QHBoxLayout;
    searching->addWidget(new Spinner(dialog, 20));
    searching->addWidget(new QLabel(QStringLiteral("正在搜索设备"), dialog), 1);
    dialog->body()->addLayout(searching);
    // A handful of renderers at most: a plain list widget suffices.
    auto* list = new QListWidget(dialog);
    list->setFrameShape(QFrame::NoFrame);
    list->setSpacing(4);
    list->viewport()->setAutoFillBackground(false);
    dialog->body()->addWidget(list, 1);
    std::vector<DlnaRenderer> shown;
    const auto refresh = [list, &shown, controller] {
        if (!controller) return;
        // `shown` and the rows are replaced in one step, so a row's number is its index in
        // `shown`, as the click handler needs.
        shown = controller->renderers();
        list->clear();
        for (const auto& renderer : shown) {
            auto* item = new QListWidgetItem(Icons::icon(QStringLiteral("cast"), ColorRole::Primary),
                                             renderer.friendlyName, list);
            item->setSizeHint(QSize(0, 50));
        }
    };
    // Lists the renderers known already, before any signal arrives.
    refresh();
    const QMetaObject::Connection following = QObject::connect(cast, &CastController::renderersChanged, list, refresh);
    std::optional<DlnaRenderer> chosen;
    QObject::connect(list, &QListWidget::itemClicked, dialog, [list, dialog, &shown, &chosen](QListWidgetItem* item) {
        const int row = list->row(item);
        // A copy, which a later refresh cannot change. The dialog's result code is not read:
        // cancelling simply leaves `chosen` empty.
        if (row >= 0 && row < int(shown.size())) chosen = shown[size_t(row)];
        dialog->done(1);
    });
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, Dialog::dismissed);
    co_await dialog->exec();
    // The list may outlive this frame by a turn of the event loop: it no longer follows the search.
    QObject::disconnect(following);
    if (controller) controller->stopSearch();
    co_return chosen;
}

}  // namespace CastDeviceDialog
