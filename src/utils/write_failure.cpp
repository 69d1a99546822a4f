#include "utils/write_failure.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

namespace WriteFailure {

QString of(const QFileDevice& file) {
    const QString reason = file.errorString();
    if (reason == QString::fromLocal8Bit(std::strerror(ENOSPC))) return QStringLiteral("磁盘已满");
    // A write that failed for want of room may leave no reason at all: the disk says whether it is full.
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < (qint64(1) << 20)) return QStringLiteral("磁盘已满");
    if (reason.isEmpty() || reason == u"Unknown error") return QStringLiteral("写入失败");
    return reason;
}

}  // namespace WriteFailure
