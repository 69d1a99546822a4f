#include "platform/folders_system.h"

#include <QDir>
#include <QStandardPaths>

namespace Folders::System {

QString applicationSupport() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("korvi"));
}

QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The system-wide temporary folder is shared by every user, and cookies live here.
QString temporary() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("korvi"));
}

}  // namespace Folders::System
