// A scratch root for one test: every folder of Korvi lies under it while it lives.
#pragma once
#include "platform/folders.h"

#include <QTemporaryDir>

class ScratchFolders {
public:
    ScratchFolders();
    QString root() const { return _dir.path(); }
    // Writes `bytes` to the file `name` under the root, replacing it; its path. A failed write fails the test.
    QString file(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir _dir;
    Folders::Override _override;
};
