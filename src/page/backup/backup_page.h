// The backup page, route "/backup", and the page of local backups, route "/BackupMangageView".
#pragma once
#include "widget/navigator.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <vector>

class BackupController;
class QListView;
class SettingsRow;
class StatusView;
class Switch;

class BackupPage : public Page {
    Q_OBJECT
public:
    explicit BackupPage(QWidget* parent = nullptr);
    BackupController* controller() const { return _controller; }

private:
    void pickAndRestore();

    BackupController* _controller;
    SettingsRow* _backupRow;
    Switch* _auto;
};

// The local backups: the files of the backup folder, newest date first.
class BackupFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The direct files of the folder, by the date in their names, newest first; others after them.
    void reload();
    const QFileInfo& file(int row) const { return _files.at(size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QFileInfo> _files;
};

class BackupMangageView : public Page {
    Q_OBJECT
public:
    explicit BackupMangageView(QWidget* parent = nullptr);
    BackupFileModel* model() const { return _model; }

private:
    void showState();
    void openMenu(int row, const QPoint& at);

    BackupController* _controller;
    BackupFileModel* _model;
    QListView* _list;
    StatusView* _empty;
};
