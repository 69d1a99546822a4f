#include "page/magnet/magnet_history_view.h"

#include "widget/dialog.h"
#include "widget/file_list.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

void MagnetHistoryModel::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    _items.erase(_items.begin() + row);
    endRemoveRows();
}

QVariant MagnetHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MagnetHistoryItem& item = _items[size_t(index.row())];
    const QString link = item.value.value_or(QString());
    switch (role) {
        case Qt::DisplayRole: {
            const QFontMetrics metrics(Theme::font(TextStyle::Body));
            return metrics.elidedText(link, Qt::ElideRight, 2 * 480) + u'\n' +
                   QDateTime::fromMSecsSinceEpoch(item.time.value_or(0))
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        }
        case Qt::ToolTipRole: return link;
        case Qt::DecorationRole: return Icons::icon(QStringLiteral("history"), ColorRole::Primary);
        default: return {};
    }
}

namespace MagnetHistoryView {

Task<std::optional<MagnetHistoryItem>> exec(QWidget* host, std::vector<MagnetHistoryItem> history,
                                            std::function<void(std::vector<MagnetHistoryItem>)> removed) {
    auto* dialog = new Dialog(host, QStringLiteral("解析历史"));
    dialog->setPlacement([](const QRect& window, const QWidget&) { return window.adjusted(20, 112, -20, -112); });
    auto* model = new MagnetHistoryModel(std::move(history), dialog);
    auto* list = new QListView(dialog);
    list->setWordWrap(true);
    std::optional<MagnetHistoryItem> chosen;
    const auto remove = [model, removed](int row) {
        model->removeRow(row);
        removed(model->items());
    };
    setUpFileList(
        list, model,
        [dialog, remove](int row, const QPoint& at) {
            auto* menu = new QMenu(dialog);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, dialog,
                             [remove, row] { remove(row); });
            menu->popup(at);
        },
        [dialog, model, &chosen](int row) {
            chosen = model->items().at(size_t(row));
            dialog->done(1);
        });
    auto* deleteKey = new QAction(list);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(deleteKey);
    QObject::connect(deleteKey, &QAction::triggered, list, [list, remove] {
        if (list->currentIndex().isValid()) remove(list->currentIndex().row());
    });
    dialog->body()->addWidget(list, 1);
    dialog->addButton(QStringLiteral("关闭"), ButtonVariant::Text, Dialog::dismissed);
    co_await dialog->exec();
    co_return chosen;
}

}  // namespace MagnetHistoryView
