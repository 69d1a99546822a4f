// The device picker of casting: renderers as the search finds them, one chosen or none.
#pragma once
#include "media/dlna_renderer.h"
#include "utils/task.h"

#include <optional>

class CastController;
class QWidget;

namespace CastDeviceDialog {
// Searches while open and stops when it closes; the chosen renderer, or none when closed otherwise.
// A search that cannot start fails with its error.
Task<std::optional<DlnaRenderer>> exec(QWidget* host, CastController* cast);
}  // namespace CastDeviceDialog
