/*
 * Mirrors the stored backup settings into `_autoBackup` and `_webdav`, and lists, makes, restores
 * and shares backup files. Settings travel one way round: the setters only write a changed record
 * to the database, and the collection watcher set up in the constructor is the one place that
 * assigns the two fields and announces them. The file list is separate state, read from disk at
 * construction, after a backup and whenever `updateFiles` is called.
 */
#include "page/backup/backup_controller.h"

#include "database/app_data_unique_mange.h"
#include "exchange/backup.h"
#include "platform/folders.h"
#include "platform/launcher.h"
#include "utils/build_settings.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

BackupController::BackupController(QObject* parent) : QObject(parent) {
    AppDataUniqueMange::collection().watch(
        this,
        [this] {
            // Without a record the switch counts as on and the WebDAV settings keep their last
            // values.
            const auto& record = AppDataUniqueMange::appDataUnique();
            const bool value = record ? record->autoBackup.value_or(true) : true;
            // Signals only a real change, unlike the WebDAV settings below, which are announced
            // each time a record is read.
            if (value != _autoBackup) Q_EMIT autoBackupChanged(_autoBackup = value);
            if (record) {
                WebDavConfig config;
                config.enable = record->enableWebdav.value_or(true);
                config.server = record->webdavServer.value_or(QString());
                if (config.server.isEmpty()) config.server = QString::fromUtf8(BuildSettings::webdavDefaultUrl);
                config.account = record->webdavAccount.value_or(QString());
                config.password = record->webdavPassword.value_or(QString());
                _webdav = config;
                Q_EMIT webDavConfigChanged();
            }
        },
        true);
    updateFiles();
}

void BackupController::updateWebDav(WebDavConfig config) {
    auto& record = AppDataUniqueMange::appDataUnique();
    if (!record) return Utils::toast(QStringLiteral("错误!设置未加载"));
    if (config.server.trimmed().isEmpty()) config.server = QString::fromUtf8(BuildSettings::webdavDefaultUrl);
    // The edit goes into a copy, so the loaded record is not touched here and its other fields are
    // stored as they were.
    AppDataUnique changed = *record;
    changed.enableWebdav = config.enable;
    // Only the server loses surrounding spaces; account and password are stored exactly as typed.
    changed.webdavServer = config.server.trimmed();
    changed.webdavAccount = config.account;
    changed.webdavPassword = config.password;
    launch([](AppDataUnique next) -> Task<> { co_await AppDataUniqueMange::update(std::move(next)); }(changed));
}

QString BackupController::newestName() const {
    return _files.empty() ? QStringLiteral("没有备份") : _files.front().fileName();
}

void BackupController::toggleAutoBackup(bool value) {
    auto& record = AppDataUniqueMange::appDataUnique();
    if (!record) return Utils::toast(QStringLiteral("错误!设置未加载"));
    AppDataUnique changed = *record;
    changed.autoBackup = value;
    launch([](AppDataUnique next) -> Task<> { co_await AppDataUniqueMange::update(std::move(next)); }(changed));
}

void BackupController::updateFiles() {
    _files.clear();
    const QString folder = Backup::folder();
    // Creates the folder if needed, so a first run lists an existing, empty folder.
    QDir().mkpath(folder);
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        _files.push_back(QFileInfo(it.next()));
    stableSort(_files, [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    Q_EMIT filesChanged();
}

Task<> BackupController::backup() {
    // The object may be destroyed while the backup runs; the guard is checked before its members
    // are used again.
    const QPointer<BackupController> self(this);
    co_await Backup::backup(false);
    if (self) updateFiles();
}

Task<> BackupController::restore(QString path, bool onlyRules) {
    const QPointer<BackupController> self(this);
    Q_EMIT busyChanged(true);
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw BackupError(file.errorString().toStdString());
        co_await Backup::restore(file.readAll(), onlyRules);
        Utils::toast(QStringLiteral("恢复成功"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("恢复失败!") + QString::fromUtf8(error.what()));
    }
    // Reached after success and after a caught failure alike, so the busy state ends either way.
    if (self) Q_EMIT busyChanged(false);
}

QString BackupController::shareFolder() { return QDir(Folders::temporary()).filePath(QStringLiteral("shareCache")); }

void BackupController::share(const QFileInfo& file, const QString& prefix) {
    const QString folder = shareFolder();
    const QString target = QDir(folder).filePath(prefix + file.fileName());
    if (!QDir().mkpath(folder)) return Utils::toast(QStringLiteral("错误!无法创建分享文件夹"));
    // `QFile::copy` refuses to overwrite, so a copy left from sharing the same file earlier has to
    // go first.
    QFile::remove(target);
    if (!QFile::copy(file.absoluteFilePath(), target)) return Utils::toast(QStringLiteral("错误!无法复制备份文件"));
    if (!Launcher::openFolder(folder)) Utils::toast(QStringLiteral("分享文件在: ") + folder);
}

void BackupController::shareNewest() {
    if (!_files.empty()) share(_files.front());
}
