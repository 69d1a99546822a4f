// Where the shared libraries that ship with Korvi lie: in lib/korvi beside the program's bin/ folder.
#pragma once
#include <QString>

class QLibrary;

namespace Modules {
// The path without the system's prefix and suffix, as QLibrary and QPluginLoader take it.
QString path(const QString& baseName);
// Loads the module `baseName` into `library`, unless it is loaded. On failure the loader's reason, which
// is the system's English and names paths, goes to the debug log, and the result is false.
bool load(QLibrary& library, const QString& baseName);
// Writes why `library` did not load to the debug log; for a caller that loaded it by itself.
void logLoadFailure(const QLibrary& library);
}  // namespace Modules
