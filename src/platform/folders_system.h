// Where the running system keeps each kind of folder; one source file per system.
#pragma once
#include <QString>

namespace Folders::System {
QString applicationSupport();
QString documents();
QString temporary();
}  // namespace Folders::System
