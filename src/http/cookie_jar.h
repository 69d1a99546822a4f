// The persistent cookie jar: cookies saved from responses, kept in a file in the temporary folder.
#pragma once
#include "http/cookie.h"

#include <QUrl>
#include <map>
#include <vector>

class CookieJar {
public:
    // Loads what `folder` holds; a missing or unreadable file is an empty jar.
    explicit CookieJar(QString folder);

    // Cookies whose Domain does not cover the URL's host are refused.
    void save(const QUrl& url, const std::vector<MyCookie>& cookies);
    // The cookies that a request to `url` would send.
    std::vector<MyCookie> load(const QUrl& url) const;
    // Cookies saved without a Domain for the URL's host, all paths.
    std::vector<MyCookie> hostCookies(const QUrl& url) const;
    void deleteHostCookies(const QUrl& url);
    void deleteAll();

private:
    struct Stored {
        MyCookie cookie;
        qint64 createdSeconds = 0;
    };
    using ByPath = std::map<QString, std::map<QString, Stored>>;
    bool expired(const Stored& stored) const;
    void write() const;
    void read();

    QString _file;
    std::map<QString, ByPath> _hostCookies;
    std::map<QString, ByPath> _domainCookies;
};
