#include "support/scratch.h"

ScratchFolders::ScratchFolders() : _override(_dir.path()) {}
