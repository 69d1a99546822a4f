/*
 * Keeps the stored theme mode and the running theme in step, and empties the caches in a fixed
 * order: the registered cleaners, then the cached chapter data, then the folders on disk. The
 * cleaners sit in one static list shared by every controller, so whatever was registered before a
 * run takes part in it. Folder removal goes to the background, and toasts tell the outcome.
 */
#include "page/settings/settings_controller.h"

#include "database/app_data_unique_mange.h"
#include "database/cache_data_item.h"
#include "platform/folders.h"
#include "utils/background.h"
#include "utils/toast.h"
#include "widget/theme.h"

#include <QDir>

namespace {

// Removes a folder with everything in it; a folder that is not there counts as removed.
bool removeFolder(const QString& path) {
    QDir folder(path);
    return !folder.exists() || folder.removeRecursively();
}

}  // namespace

const QStringList& SettingsController::themeModeLabels() {
    static const QStringList labels{QStringLiteral("跟随系统"), QStringLiteral("关闭"), QStringLiteral("开启")};
    return labels;
}

qint64 SettingsController::themeModeCode() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    return record ? record->themeMode.value_or(0) : 0;
}

void SettingsController::chooseThemeMode(qint64 code) {
    AppDataUniqueMange::setThemeMode(code);
    Theme::instance().setModeCode(code);
    Q_EMIT themeModeChanged(code);
}

// Built on first use, so a cleaner can be registered from any point of start-up without depending
// on the order in which statics are initialised.
std::vector<SettingsController::Cleaner>& SettingsController::cleaners() {
    static std::vector<Cleaner> registered;
    return registered;
}

void SettingsController::addCleaner(Cleaner cleaner) { cleaners().push_back(std::move(cleaner)); }

Task<> SettingsController::clearCache() {
    try {
        // One cleaner finishes before the next begins; an exception from any of them skips the
        // remaining steps and goes straight to the failure toast.
        for (const auto& cleaner : cleaners()) co_await whileAlive(this, cleaner());
        co_await whileAlive(this, CacheDataItemManage::clearAndWait());
        const QString temporary = Folders::temporary();
        // A null failure text makes a folder mandatory: if shareCache stays, the run throws and
        // "清理完成" is not shown.
        const struct {
            const char* folder;
            const char* failure;
        } folders[] = {
            {"httpCache", "清空http缓存失败: "}, {"audioCache", "清空音频缓存失败: "}, {"shareCache", nullptr}};
        for (const auto& entry : folders) {
            const QString path = QDir(temporary).filePath(QString::fromLatin1(entry.folder));
            const bool removed = co_await whileAlive(this, inBackground([path] { return removeFolder(path); }));
            if (removed) continue;
            const QString error = QStringLiteral("无法删除 ") + path;
            if (!entry.failure) throw std::runtime_error(error.toStdString());
            // The two caches with a message of their own are told and the run goes on.
            Utils::toast(QString::fromUtf8(entry.failure) + error);
        }
        Utils::toast(QStringLiteral("清理完成"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("失败!") + QString::fromUtf8(error.what()));
    }
}
