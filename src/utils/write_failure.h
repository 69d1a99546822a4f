// Why a write failed, in words for the user.
#pragma once
#include <QString>

class QFileDevice;

namespace WriteFailure {

// "磁盘已满" when the disk of the file is full, else the system's own reason; never a bare "Unknown error",
// which is all that some devices keep of a failed write.
QString of(const QFileDevice& file);

}  // namespace WriteFailure
