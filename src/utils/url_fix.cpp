/*
 * Settles the simple address forms by their prefix and leaves the rest to QUrl's resolution
 * against the host.
 */
#include "utils/url_fix.h"

#include <QUrl>

namespace Utils {

QString urlFix(QString url, QString host) {
    url = url.trimmed();
    host = host.trimmed();
    if (url.isEmpty() || url == u"null") return {};
    if (url.startsWith(u"//"))
        return (host.startsWith(u"https") ? QStringLiteral("https:") : QStringLiteral("http:")) + url;
    if (url.startsWith(u"http") || url.startsWith(u"ftp")) return url;
    // The suffix is cut off first so that QUrl parses only the address: "/s?k=1,{…}" is resolved
    // as "/s?k=1".
    const qsizetype options = url.indexOf(u",{");
    const QString path = options < 0 ? url : url.left(options);
    const QString suffix = options < 0 ? QString() : url.mid(options);
    const QUrl base(host);
    const QUrl reference(path);
    if (!base.isValid() || !reference.isValid()) return url;
    return base.resolved(reference).toString() + suffix;
}

}  // namespace Utils
