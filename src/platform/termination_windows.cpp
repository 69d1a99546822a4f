#include "platform/termination.h"

#include <windows.h>
#include <QCoreApplication>
#include <QMetaObject>

namespace {
BOOL WINAPI onControl(DWORD) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}
}  // namespace

namespace Termination {
void quitOnRequest(QCoreApplication&) { SetConsoleCtrlHandler(onControl, TRUE); }
}  // namespace Termination
