#include "widget/row_list.h"

#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>

namespace {

// Page Up and Page Down turn the list by a page, however tall its rows, and take the keyboard's place along
// (to the row in the middle); the view's own handling only moves the place, which may not scroll at all.
class PageKeys : public QObject {
public:
    explicit PageKeys(QListView* list) : QObject(list), _list(list) { list->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_PageUp && key != Qt::Key_PageDown) return false;
        _list->verticalScrollBar()->triggerAction(key == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                                        : QAbstractSlider::SliderPageStepAdd);
        const QRect view = _list->viewport()->rect();
        const QModelIndex middle = _list->indexAt(QPoint(view.center().x(), view.center().y()));
        if (middle.isValid()) _list->selectionModel()->setCurrentIndex(middle, QItemSelectionModel::NoUpdate);
        return true;
    }

private:
    QListView* _list;
};

}  // namespace

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), _height};
}

void makeRowList(QListView* list, QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->viewport()->setAutoFillBackground(false);
    new PageKeys(list);
}
