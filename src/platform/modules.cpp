/*
 * Resolves module names against the executable's folder rather than the working directory, and
 * loads them from there. A failed load is already logged through logLoadFailure, so its caller
 * need not log it again.
 */
#include "platform/modules.h"

#include "utils/build_settings.h"
#include "utils/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace Modules {
QString path(const QString& baseName) {
    const QDir folder(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(BuildSettings::moduleFolder));
    return QDir::cleanPath(folder.filePath(baseName));
}

bool load(QLibrary& library, const QString& baseName) {
    if (library.isLoaded()) return true;
    library.setFileName(path(baseName));
    if (library.load()) return true;
    logLoadFailure(library);
    return false;
}

void logLoadFailure(const QLibrary& library) { debugLog().addError(library.errorString()); }
}  // namespace Modules
