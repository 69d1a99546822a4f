// The works of a list page as rows for the work cards; a row's texts are worked out once, when first shown.
#pragma once
#include "widget/work_card_text.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

class WorkListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        WorkRole = Qt::UserRole + 1,  // std::shared_ptr<SearchItem>
        TextRole,                     // WorkCardText
    };

    explicit WorkListModel(QObject* parent = nullptr);

    // Shelf texts: reading progress and the latest chapter instead of tags, author and description.
    void setShelf(bool shelf);

    void setItems(std::vector<std::shared_ptr<SearchItem>> items);
    void append(std::vector<std::shared_ptr<SearchItem>> items);           // the next page of a growing list
    void insert(int row, std::vector<std::shared_ptr<SearchItem>> items);  // before `row`; the others stay put
    void clear() { setItems({}); }
    // The work of `row` changed in place: its texts are worked out again.
    void refresh(int row);

    const std::shared_ptr<SearchItem>& item(int row) const { return _rows.at(std::size_t(row)).item; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        std::shared_ptr<SearchItem> item;
        mutable std::optional<WorkCardText> text;
    };
    std::vector<Row> _rows;
    bool _shelf = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<SearchItem>)
Q_DECLARE_METATYPE(WorkCardText)
