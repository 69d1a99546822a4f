// The lists of files (backups, folders): a row's menu opens with a right click where it is, and with a
// click under the row unless `onClick` takes clicks.
#pragma once
#include <QPoint>
#include <functional>

class QAbstractItemModel;
class QListView;

void setUpFileList(QListView* list, QAbstractItemModel* model, std::function<void(int, const QPoint&)> openMenu,
                   std::function<void(int)> onClick = {});
