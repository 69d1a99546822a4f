// "管理分组": the shelf's groups, which one it shows, new groups and deleting one.
#pragma once
#include "widget/navigator.h"

class ManageGroupController;
class QListView;
class QStandardItemModel;

class ManageGroupPage : public Page {
    Q_OBJECT
public:
    explicit ManageGroupPage(QWidget* parent = nullptr);

    ManageGroupController* controller() const { return _controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class RowKind { All, Group, Add };
    void rebuild();
    void activate(int row);
    void deleteRow(int row);

    ManageGroupController* _controller;
    QStandardItemModel* _model;
    QListView* _list;
};
