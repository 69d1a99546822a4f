#include "platform/modules.h"

#include "utils/build_settings.h"

#include <QCoreApplication>
#include <QDir>

namespace Modules {
QString path(const QString& baseName) {
    const QDir folder(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(BuildSettings::moduleFolder));
    return QDir::cleanPath(folder.filePath(baseName));
}
}  // namespace Modules
