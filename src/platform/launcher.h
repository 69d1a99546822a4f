// Hands folders to the system's own programs: the file manager shows a folder.
#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace Launcher {

// Through the system's interface, never a command line. False when nothing could open it.
bool openFolder(const QString& path);
// A web address in the system's browser: http and https only, anything else is refused (false).
bool openWebAddress(const QUrl& url);

// While alive, what would be opened goes to `open` instead: tests start no program.
class Override {
public:
    explicit Override(std::function<bool(const QUrl&)> open);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
};

}  // namespace Launcher
