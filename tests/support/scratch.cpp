#include "support/scratch.h"

#include "platform/data_protection.h"

ScratchFolders::ScratchFolders() : _override(_dir.path()) { DataProtection::setKeyringEnabled(false); }
