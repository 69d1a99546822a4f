// The backup page's state: the automatic-backup switch, the backup files, and backing up, restoring and
// sharing them.
#pragma once
#include "utils/task.h"

#include <QFileInfo>
#include <QObject>
#include <vector>

class BackupController : public QObject {
    Q_OBJECT
public:
    explicit BackupController(QObject* parent = nullptr);

    bool autoBackup() const { return _autoBackup; }

    // The WebDAV settings as the page edits them; an empty server is the build's default address.
    struct WebDavConfig {
        bool enable = true;
        QString server;
        QString account;
        QString password;
    };
    const WebDavConfig& webDavConfig() const { return _webdav; }
    // Stores the edited WebDAV settings.
    void updateWebDav(WebDavConfig config);
    // Every file below the backup folder, newest first.
    const std::vector<QFileInfo>& files() const { return _files; }
    // The name of the newest backup, or "没有备份".
    QString newestName() const;

    void toggleAutoBackup(bool value);
    void updateFiles();
    Task<> backup();
    // Restores a backup file: every entry, or the rules alone; "恢复成功" once all of it is stored.
    Task<> restore(QString path, bool onlyRules = false);
    // Copies a backup file into the share folder (named `prefix` + its name) and shows that folder.
    static void share(const QFileInfo& file, const QString& prefix = {});
    void shareNewest();
    static QString shareFolder();

Q_SIGNALS:
    void autoBackupChanged(bool value);
    void webDavConfigChanged();
    void filesChanged();
    void busyChanged(bool busy);

private:
    bool _autoBackup = true;
    WebDavConfig _webdav;
    std::vector<QFileInfo> _files;
};
