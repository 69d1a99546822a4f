/*
 * Puts support files in a korvi folder under the generic data location and takes documents and
 * temporary files directly from Qt's standard locations.
 */
#include "platform/folders_system.h"

#include <QDir>
#include <QStandardPaths>

namespace Folders::System {

QString applicationSupport() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("korvi"));
}

QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString temporary() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

}  // namespace Folders::System
