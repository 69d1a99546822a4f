// The favourites shelf, the home screen's first tab: the shown group's works as a list or a grid, the update
// check on F5, the group and "更多" menus, and the edit bar; and the dialog "布局管理".
#pragma once
#include "widget/dialog.h"

#include <QWidget>

class AppBar;
class FavoriteController;
class QStackedWidget;
class RefreshableList;
class StatusView;
class WorkListModel;
class WorkListView;

class FavoritePage : public QWidget {
    Q_OBJECT
public:
    explicit FavoritePage(QWidget* parent = nullptr);
    FavoriteController* controller() const { return _controller; }
    WorkListView* view() const { return _view; }

    // The extension of a picked book file, lower-cased; empty for a file the local import does not read.
    static QString importExtension(const QString& path);

    // "选择分组": moves the selected works into the chosen group, which "+ 新建分组" may add first.
    Task<> moveSelect();

private:
    void showWorks();
    void showEditMode();
    void syncSelection();
    void openGroupMenu();
    void openMoreMenu();
    void importLocalBook();
    Task<> confirmClear();
    Task<> showLayoutManage();

    FavoriteController* _controller;
    AppBar* _bar;
    QWidget* _groups;
    QWidget* _more;
    QWidget* _refresh;
    QStackedWidget* _body;
    StatusView* _empty;
    WorkListModel* _model;
    WorkListView* _view;
    RefreshableList* _list;
    QWidget* _editBar;
};

// "布局管理": the shelf's display type and order, each stored as soon as it is chosen.
class DialogLayoutManage : public Dialog {
    Q_OBJECT
public:
    explicit DialogLayoutManage(QWidget* host);
};
