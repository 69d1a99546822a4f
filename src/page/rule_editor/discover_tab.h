// The editor's "发现页" tab: the rule's discover pages, opened, added, copied, deleted and dragged into order.
#pragma once
#include <QAbstractListModel>
#include <QWidget>

class EditSiteTabController;
class QListView;

// The discover pages of the working copy, one row each; a drop moves a page.
class DiscoverPagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DiscoverPagesModel(EditSiteTabController* controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Moves the page and answers false, so that the view removes nothing after the drop.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    EditSiteTabController* _controller;
};

class DiscoverTab : public QWidget {
    Q_OBJECT
public:
    explicit DiscoverTab(EditSiteTabController* controller, QWidget* parent = nullptr);

    QListView* list() const { return _list; }
    DiscoverPagesModel* model() const { return _model; }

    // The name dialogs "新建页面" and "创建副本"; Enter submits, "取消" or Esc gives none.
    void askToAdd();
    void askToCopy(int position);
    QMenu* buildRowMenu(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(int position);

    EditSiteTabController* _controller;
    DiscoverPagesModel* _model;
    QListView* _list;
};
