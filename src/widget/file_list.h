// The lists of files (backups, folders) in one row form with a trailing menu button: a row's menu opens with a
// right click where it is, with a click on that button, and with a click under the row unless `onClick` takes
// clicks.
#pragma once
#include <QPoint>
#include <functional>

class QAbstractItemModel;
class QListView;

void setUpFileList(QListView* list, QAbstractItemModel* model, std::function<void(int, const QPoint&)> openMenu,
                   std::function<void(int)> onClick = {});
