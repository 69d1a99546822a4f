// Where the shared libraries that ship with Korvi lie: beside the program.
#pragma once
#include <QString>

namespace Modules {
// The path without the system's prefix and suffix, as QLibrary and QPluginLoader take it.
QString path(const QString& baseName);
}  // namespace Modules
