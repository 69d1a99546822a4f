/*
 * Passes folders and web addresses as URLs to the desktop through Qt, or to one process-wide
 * replacement function while that is set.
 */
#include "platform/launcher.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl&)>& replacement() {
    static std::function<bool(const QUrl&)> open;
    return open;
}
}  // namespace

namespace Launcher {

bool openFolder(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    if (replacement()) return replacement()(url);
    return QDesktopServices::openUrl(url);
}

bool openWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The scheme is checked before the replacement is asked, so an override does not receive
    // refused addresses either.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) return false;
    if (replacement()) return replacement()(url);
    return QDesktopServices::openUrl(url);
}

Override::Override(std::function<bool(const QUrl&)> open) { replacement() = std::move(open); }
Override::~Override() { replacement() = nullptr; }

}  // namespace Launcher
