// A scratch root for one test: every folder of Korvi lies under it while it lives.
#pragma once
#include "platform/folders.h"

#include <QTemporaryDir>

class ScratchFolders {
public:
    ScratchFolders();
    QString root() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    Folders::Override _override;
};
