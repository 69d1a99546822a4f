// The backup page, route "/backup", and the page of local backups, route "/BackupMangageView".
#pragma once
#include "exchange/webdav.h"
#include "widget/navigator.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <functional>
#include <memory>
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
    void showWebDav();
    Task<> editText(QString title, QString value, bool secret, std::function<void(QString)> apply);

    BackupController* _controller;
    SettingsRow* _backupRow;
    Switch* _auto;
    Switch* _webdavOn;
    SettingsRow* _server;
    SettingsRow* _account;
    SettingsRow* _password;
    StatusView* _busy;
};

// The backups on the WebDAV server, newest first; entries without a date last.
class WebDavFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(std::vector<WebDavEntry> entries);
    void removePath(const QString& path);
    const WebDavEntry& entry(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<WebDavEntry> _entries;
};

class WebdavManageView : public Page {
    Q_OBJECT
public:
    explicit WebdavManageView(QWidget* parent = nullptr);
    WebDavFileModel* model() const { return _model; }
    Task<> readFiles();
    // The row menu's "恢复数据" (or "仅恢复规则") and "删除".
    Task<> restore(WebDavEntry entry, bool onlyRules);
    Task<> remove(WebDavEntry entry);
    bool canGoBack() override { return !_loading; }

private:
    void openMenu(int row, const QPoint& at);

    std::unique_ptr<WebDavClient> _client;
    WebDavFileModel* _model;
    QListView* _list;
    StatusView* _status;
    class QStackedWidget* _body;
    bool _loading = false;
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
