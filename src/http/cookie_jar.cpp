/*
 * Holds cookies in two maps: _hostCookies under the exact host for cookies without a Domain,
 * _domainCookies under the domain for the others; below each key come the path and then the cookie
 * name. The constructor fills both maps from the JSON file, save and the deletions change them and
 * bring the file up to date, and load picks what matches a request's host, path and scheme. Expiry
 * is judged anew on each lookup, so an expired cookie may stay in memory but is neither returned
 * nor written.
 */
#include "http/cookie_jar.h"

#include "platform/folders.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace {

qint64 nowSeconds() { return Clock::nowMs() / 1000; }

// Drops everything from the last slash on: "/a/b" gives "/a", "/a/" gives "/a", and "/a" leaves
// only an empty segment, which becomes "/".
QString defaultPath(const QUrl& url) {
    const QString path = url.path();
    if (path.isEmpty()) return u"/"_qs;
    QStringList segments = path.split(u'/');
    segments.removeLast();
    const QString joined = segments.join(u'/');
    return joined.isEmpty() ? u"/"_qs : joined;
}

bool domainCovers(const QString& domain, const QString& host) {
    if (domain.isEmpty()) return false;
    if (host == domain) return true;
    return !QHostAddress(host).isNull() ? false : host.endsWith(u'.' + domain);
}

bool pathMatches(const QString& cookiePath, const QString& requestPath) {
    if (requestPath == cookiePath) return true;
    if (!requestPath.startsWith(cookiePath)) return false;
    // The request path is longer than the cookie path here, so the index is in range. "/a" takes
    // "/a/b" but not "/ab".
    return cookiePath.endsWith(u'/') || requestPath[cookiePath.size()] == u'/';
}

}  // namespace

CookieJar::CookieJar(QString folder) : _file(QDir(Folders::ensurePrivate(folder)).filePath(u"cookies.json"_qs)) {
    read();
}

bool CookieJar::expired(const Stored& stored) const {
    const MyCookie& c = stored.cookie;
    // With a maxAge of 60 and a creation at second 1000 the cookie is gone from second 1060 on;
    // zero or less ends it at once.
    if (c.maxAge && (*c.maxAge < 1 || nowSeconds() - stored.createdSeconds >= *c.maxAge)) return true;
    if (c.expires && c.expires->toMSecsSinceEpoch() <= Clock::nowMs()) return true;
    return false;
}

void CookieJar::save(const QUrl& url, const std::vector<MyCookie>& cookies) {
    const QString host = url.host().toLower();
    bool changed = false;
    for (const MyCookie& cookie : cookies) {
        Stored stored{cookie, nowSeconds()};
        ByPath* index = nullptr;
        QString key, path;
        if (cookie.domain) {
            // ".example.com" and "example.com" share one key, so a cookie set in either form
            // replaces the other.
            key = cookie.domain->startsWith(u'.') ? cookie.domain->mid(1) : *cookie.domain;
            if (!domainCovers(key, host)) continue;  // a site sets cookies only for itself and its parents
            index = &_domainCookies[key];
            path = cookie.path.value_or(u"/"_qs);
        } else {
            key = host;
            index = &_hostCookies[key];
            path = cookie.path.value_or(defaultPath(url));
        }
        // Name and path together identify a cookie under its key: the same name under another path
        // is a separate entry.
        auto& names = (*index)[path];
        if (expired(stored))
            names.erase(cookie.name);  // an expired cookie removes the one it replaces
        else
            names[cookie.name] = stored;
        changed = true;
    }
    if (changed) write();
}

std::vector<MyCookie> CookieJar::load(const QUrl& url) const {
    const QString host = url.host().toLower();
    const QString path = url.path().isEmpty() ? u"/"_qs : url.path();
    const bool secure = url.scheme().toLower() == u"https";
    std::vector<MyCookie> out;
    const auto collect = [&](const ByPath& index) {
        for (const auto& [cookiePath, names] : index) {
            if (!pathMatches(cookiePath, path)) continue;
            for (const auto& [name, stored] : names)
                if (!expired(stored) && (!stored.cookie.secure || secure)) out.push_back(stored.cookie);
        }
    };
    if (const auto it = _hostCookies.find(host); it != _hostCookies.end()) collect(it->second);
    // The key may be any parent of the host, so each domain is tested instead of looked up.
    for (const auto& [domain, index] : _domainCookies)
        if (domainCovers(domain, host)) collect(index);
    return out;
}

std::vector<MyCookie> CookieJar::hostCookies(const QUrl& url) const {
    std::vector<MyCookie> out;
    const auto it = _hostCookies.find(url.host().toLower());
    if (it == _hostCookies.end()) return out;
    for (const auto& [path, names] : it->second)
        for (const auto& [name, stored] : names)
            if (!expired(stored)) out.push_back(stored.cookie);
    return out;
}

void CookieJar::deleteHostCookies(const QUrl& url) {
    if (_hostCookies.erase(url.host().toLower())) write();
}

void CookieJar::deleteAll() {
    _hostCookies.clear();
    _domainCookies.clear();
    QFile::remove(_file);
}

void CookieJar::write() const {
    nlohmann::ordered_json root = {{"host", nlohmann::ordered_json::object()},
                                   {"domain", nlohmann::ordered_json::object()}};
    const auto dump = [&](const std::map<QString, ByPath>& indexes, nlohmann::ordered_json& out) {
        for (const auto& [key, paths] : indexes)
            for (const auto& [path, names] : paths)
                for (const auto& [name, stored] : names) {
                    // Skipped before out[...] creates the nested objects, so a key whose cookies
                    // have all expired leaves no trace in the file.
                    if (expired(stored)) continue;
                    out[key.toStdString()][path.toStdString()][name.toStdString()] = {
                        {"cookie", stored.cookie.toString().toStdString()}, {"created", stored.createdSeconds}};
                }
    };
    dump(_hostCookies, root["host"]);
    dump(_domainCookies, root["domain"]);
    // QSaveFile replaces the old file only at commit, so a failed write leaves the previous
    // content whole.
    QSaveFile file(_file);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray::fromStdString(root.dump()));
    file.commit();
}

void CookieJar::read() {
    QFile file(_file);
    if (!file.open(QIODevice::ReadOnly)) return;
    try {
        const auto root = nlohmann::ordered_json::parse(file.readAll().toStdString());
        const auto load = [&](const nlohmann::ordered_json& in, std::map<QString, ByPath>& indexes) {
            for (const auto& [key, paths] : in.items())
                for (const auto& [path, names] : paths.items())
                    for (const auto& [name, entry] : names.items()) {
                        Stored stored{
                            MyCookie::fromSetCookieValue(QString::fromStdString(entry.at("cookie").get<std::string>())),
                            entry.at("created").get<qint64>()};
                        if (!expired(stored))
                            indexes[QString::fromStdString(key)][QString::fromStdString(path)]
                                   [QString::fromStdString(name)] = stored;
                    }
        };
        load(root.at("host"), _hostCookies);
        load(root.at("domain"), _domainCookies);
    } catch (const std::exception&) {
        // The host part may already be loaded when the domain part throws, so both maps are
        // cleared.
        _hostCookies.clear();  // a damaged file is an empty jar
        _domainCookies.clear();
    }
}
