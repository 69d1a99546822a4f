// The dialog over the parsed links, newest first: a click takes a link, Delete or the menu removes one.
#pragma once
#include "database/magnet_config_item.h"
#include "utils/task.h"

#include <QAbstractListModel>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class MagnetHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MagnetHistoryModel(std::vector<MagnetHistoryItem> items, QObject* parent = nullptr)
        : QAbstractListModel(parent), _items(std::move(items)) {}
    const std::vector<MagnetHistoryItem>& items() const { return _items; }
    void removeRow(int row);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<MagnetHistoryItem> _items;
};

namespace MagnetHistoryView {
// `history` newest first; every deletion hands the remaining list to `removed`. The chosen item, or none.
Task<std::optional<MagnetHistoryItem>> exec(QWidget* host, std::vector<MagnetHistoryItem> history,
                                            std::function<void(std::vector<MagnetHistoryItem>)> removed);
}  // namespace MagnetHistoryView
