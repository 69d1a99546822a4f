// Ends the program cleanly when the system asks it to (a logout, a service manager, `kill`).
#pragma once

class QCoreApplication;

namespace Termination {
// From then on a termination request quits the event loop, as closing the window does.
void quitOnRequest(QCoreApplication& app);
}  // namespace Termination
