// Where the shared libraries that ship with Korvi lie: in lib/korvi beside the program's bin/ folder.
#pragma once
#include <QString>

namespace Modules {
// The path without the system's prefix and suffix, as QLibrary and QPluginLoader take it.
QString path(const QString& baseName);
}  // namespace Modules
