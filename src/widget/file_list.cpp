#include "widget/file_list.h"

#include <QListView>

void setUpFileList(QListView* list, QAbstractItemModel* model, std::function<void(int, const QPoint&)> openMenu,
                   std::function<void(int)> onClick) {
    list->setModel(model);
    list->setFrameShape(QFrame::NoFrame);
    list->setIconSize(QSize(32, 32));
    list->setSpacing(6);
    list->viewport()->setAutoFillBackground(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QListView::customContextMenuRequested, list, [list, openMenu](const QPoint& at) {
        const QModelIndex index = list->indexAt(at);
        if (index.isValid()) openMenu(index.row(), list->viewport()->mapToGlobal(at));
    });
    QObject::connect(list, &QListView::clicked, list, [list, openMenu, onClick](const QModelIndex& index) {
        if (onClick) return onClick(index.row());
        openMenu(index.row(), list->viewport()->mapToGlobal(list->visualRect(index).bottomLeft()));
    });
}
