// The settings tab's state: the theme mode and the clearing of caches. Knows no widget.
#pragma once
#include "utils/task.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class SettingsController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The texts of the night-mode choices, by stored code: follow the system, off, on.
    static const QStringList& themeModeLabels();
    // The stored mode; unset counts as 0.
    static qint64 themeModeCode();
    // Stores the mode (only when it changed) and switches the running application to it.
    void chooseThemeMode(qint64 code);

    // Empties the response cache, the cookie jar, the cached chapters of sites (never the
    // text of local books), the image cache and the cache folders. A folder of the HTTP or
    // audio cache that stays is told, and the run ends with "清理完成"; any other failure
    // ends it with "失败!" and its reason.
    Task<> clearCache();

    // Further caches that start-up registers: the HTTP response store and cookie jar, the
    // image cache. Each runs to its end before the folders are removed.
    using Cleaner = std::function<Task<>()>;
    static void addCleaner(Cleaner cleaner);

Q_SIGNALS:
    void themeModeChanged(qint64 code);

private:
    static std::vector<Cleaner>& cleaners();
};
