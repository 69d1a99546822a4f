// The look every list of painted rows shares, set up in one place.
#pragma once
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QListView;

// The delegate of such a list: rows as wide as the list and `height` high; what a row shows is the subclass's.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), _height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int _height;
};

// Shows `model` in `list` through `delegate`: no frame, hover followed, scrolled by the pixel, the page keys
// turning it by a page, and nothing filled behind the rows, so that the page's surface shows.
void makeRowList(QListView* list, QAbstractItemModel* model, QAbstractItemDelegate* delegate);
