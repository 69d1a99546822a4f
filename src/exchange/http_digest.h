// HTTP Digest authentication: the server's challenge read, and the answer to it computed, so that a
// WebDAV server that refuses Basic can still be reached without sending the password.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

struct DigestChallenge {
    QString realm;
    QString nonce;
    QString opaque;
    QString algorithm = QStringLiteral("MD5");  // as the server wrote it: MD5, MD5-sess, SHA-256, SHA-256-sess
    bool qopAuth = false;                       // the server offers qop "auth"
    bool stale = false;                         // the nonce ran out, the credentials did not

    // The Digest challenge among the values of WWW-Authenticate; none when the server asks for another
    // scheme or names an algorithm we do not know.
    static std::optional<DigestChallenge> parse(const QString& wwwAuthenticate);
};

// The Authorization value for one request. `count` is the nonce count (from 1) and `clientNonce` the
// client's own random text.
QString digestAuthorization(const DigestChallenge& challenge, const QString& method, const QString& uri,
                            const QString& account, const QString& password, int count, const QString& clientNonce);
