/*
 * Reads a proxy setting through QUrl: the scheme picks the kind of proxy, then host, path and port
 * are checked before the address is returned. Blank text means no proxy.
 */
#include "utils/proxy_text.h"

#include <QUrl>

std::optional<ProxyAddress> parseProxyText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Without the added scheme, "localhost:8080" would be read as a URL whose scheme is
    // "localhost".
    const QUrl url(trimmed.contains(u"://") ? trimmed : u"http://"_qs + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    ProxyAddress proxy;
    // An https proxy is spoken to as an HTTP proxy, on 443 unless the text names a port.
    if (scheme == u"http" || scheme == u"https") {
        proxy.kind = ProxyAddress::Kind::Http;
    } else if (scheme == u"socks5" || scheme == u"socks5h") {
        proxy.kind = ProxyAddress::Kind::Socks5;
    } else {
        throw ProxyTextError("代理地址无效: " + trimmed.toStdString());
    }
    if (!url.isValid() || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != u"/"))
        throw ProxyTextError("代理地址无效: " + trimmed.toStdString());
    proxy.host = url.host();
    // The default applies only where the text names no port; a written port 0 stays 0 and is
    // refused below.
    const int port = url.port(scheme == u"https" ? 443 : proxy.kind == ProxyAddress::Kind::Http ? 80 : 1080);
    if (port <= 0 || port > 65535) throw ProxyTextError("代理地址无效: " + trimmed.toStdString());
    proxy.port = quint16(port);
    return proxy;
}
