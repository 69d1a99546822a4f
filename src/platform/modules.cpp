#include "platform/modules.h"

#include <QCoreApplication>
#include <QDir>

namespace Modules {
QString path(const QString& baseName) { return QDir(QCoreApplication::applicationDirPath()).filePath(baseName); }
}  // namespace Modules
