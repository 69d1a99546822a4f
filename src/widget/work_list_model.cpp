/*
 * Keeps shared works as rows, each with a slot for its card texts that stays empty until a view
 * first asks for `TextRole`. Changes to the rows are announced through the begin and end calls of
 * the base class. A change that only makes texts stale empties the slots and emits `dataChanged`,
 * so the next request works them out again.
 */
#include "widget/work_list_model.h"

#include <algorithm>

WorkListModel::WorkListModel(QObject* parent) : QAbstractListModel(parent) {}

void WorkListModel::setShelf(bool shelf) {
    if (_shelf == shelf) return;
    _shelf = shelf;
    // The cached texts were built with the old flag; `text` is mutable, so it can be emptied
    // through a const row.
    for (const Row& row : _rows) row.text.reset();
    if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void WorkListModel::setItems(std::vector<std::shared_ptr<SearchItem>> items) {
    beginResetModel();
    _rows.clear();
    _rows.reserve(items.size());
    for (auto& item : items) _rows.push_back({std::move(item), std::nullopt});
    endResetModel();
}

void WorkListModel::append(std::vector<std::shared_ptr<SearchItem>> items) {
    if (items.empty()) return;
    // The last row is inclusive: 20 rows and 5 new works announce 20 to 24.
    beginInsertRows({}, rowCount(), rowCount() + int(items.size()) - 1);
    for (auto& item : items) _rows.push_back({std::move(item), std::nullopt});
    endInsertRows();
}

void WorkListModel::insert(int row, std::vector<std::shared_ptr<SearchItem>> items) {
    if (items.empty()) return;
    // A row out of range is pulled to the nearest end, so 99 in a list of 10 appends.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row + int(items.size()) - 1);
    std::vector<Row> added;
    added.reserve(items.size());
    for (auto& item : items) added.push_back({std::move(item), std::nullopt});
    _rows.insert(_rows.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
}

void WorkListModel::refresh(int row) {
    if (row < 0 || row >= rowCount()) return;
    _rows[std::size_t(row)].text.reset();
    Q_EMIT dataChanged(index(row), index(row));
}

int WorkListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant WorkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = _rows[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return row.item->name.value_or(QString());
        case WorkRole: return QVariant::fromValue(row.item);
        case TextRole:
            // Worked out here on the first request and kept until `refresh` or `setShelf` empties
            // it.
            if (!row.text) row.text = WorkCardText::of(*row.item, _shelf);
            return QVariant::fromValue(*row.text);
        default: return {};
    }
}
