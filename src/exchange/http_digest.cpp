/*
 * Turns a WWW-Authenticate value into a DigestChallenge and computes the Authorization value that
 * answers it. The parser cuts out the Digest stretch, splits it into a map of lower-case names,
 * and gives nothing back without a nonce or with an algorithm the second step cannot hash. That
 * second step hashes account, password and request with the challenge's values and writes them
 * into the header. No state is kept between calls, so the caller supplies the nonce count and
 * client nonce.
 */
#include "exchange/http_digest.h"

#include <QCryptographicHash>
#include <QMap>

namespace {

// The parameters of one challenge: name=token or name="quoted", separated by commas.
QMap<QString, QString> parameters(QStringView text) {
    QMap<QString, QString> found;
    qsizetype i = 0;
    const auto skip = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u',' || text[i] == u'\t')) ++i;
    };
    while (skip(), i < text.size()) {
        const qsizetype nameStart = i;
        while (i < text.size() && text[i] != u'=' && text[i] != u',') ++i;
        const QString name = text.mid(nameStart, i - nameStart).trimmed().toString().toLower();
        // A name without "=" is dropped; the scan stands on its comma or at the end, and the next
        // skip() moves past it.
        if (i >= text.size() || text[i] != u'=') continue;
        ++i;
        QString value;
        if (i < text.size() && text[i] == u'"') {
            // Commas inside quotes belong to the value, so qop="auth,auth-int" stays whole; a
            // backslash goes and the character after it is kept.
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                if (text[i] == u'\\' && i + 1 < text.size()) ++i;
                value.append(text[i]);
            }
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < text.size() && text[i] != u',') ++i;
            value = text.mid(valueStart, i - valueStart).trimmed().toString();
        }
        found.insert(name, value);
    }
    return found;
}

QString quoted(const QString& text) {
    QString escaped = text;
    // Backslashes first, or those added before quotes would be doubled in turn: a"b becomes a\"b.
    escaped.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
    return u'"' + escaped + u'"';
}

}  // namespace

std::optional<DigestChallenge> DigestChallenge::parse(const QString& wwwAuthenticate) {
    // Several challenges may share one header; the Digest one runs to the next scheme name or the end.
    const qsizetype at = wwwAuthenticate.indexOf(QStringLiteral("digest "), 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    QStringView rest = QStringView(wwwAuthenticate).mid(at + 7);
    for (const QStringView other : {u"Basic ", u"Bearer ", u"Negotiate "}) {
        const qsizetype next = rest.indexOf(other, 0, Qt::CaseInsensitive);
        if (next >= 0) rest = rest.left(next);
    }
    const QMap<QString, QString> values = parameters(rest);
    DigestChallenge challenge;
    challenge.realm = values.value(u"realm"_qs);
    challenge.nonce = values.value(u"nonce"_qs);
    challenge.opaque = values.value(u"opaque"_qs);
    if (values.contains(u"algorithm"_qs)) challenge.algorithm = values.value(u"algorithm"_qs);
    // Whole items are compared: "auth,auth-int" sets the flag, "auth-int" alone or a missing qop
    // does not.
    for (const QString& qop : values.value(u"qop"_qs).split(u',')) challenge.qopAuth |= qop.trimmed() == u"auth";
    challenge.stale = values.value(u"stale"_qs).compare(u"true", Qt::CaseInsensitive) == 0;
    // Upper case serves the comparison only; the challenge keeps the server's spelling, which the
    // answer repeats.
    const QString algorithm = challenge.algorithm.toUpper();
    if (challenge.nonce.isEmpty() ||
        (algorithm != u"MD5" && algorithm != u"MD5-SESS" && algorithm != u"SHA-256" && algorithm != u"SHA-256-SESS"))
        return std::nullopt;
    return challenge;
}

QString digestAuthorization(const DigestChallenge& challenge, const QString& method, const QString& uri,
                            const QString& account, const QString& password, int count, const QString& clientNonce) {
    const QString algorithm = challenge.algorithm.toUpper();
    const bool sha = algorithm.startsWith(u"SHA-256");
    const auto hash = [sha](const QString& text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), sha ? QCryptographicHash::Sha256 : QCryptographicHash::Md5)
                .toHex());
    };
    // Eight hex digits padded with zeros, so 10 gives 0000000a; the response hash and the header
    // must carry the same text.
    const QString nc = QStringLiteral("%1").arg(count, 8, 16, QLatin1Char('0'));
    QString ha1 = hash(account + u':' + challenge.realm + u':' + password);
    if (algorithm.endsWith(u"-SESS")) ha1 = hash(ha1 + u':' + challenge.nonce + u':' + clientNonce);
    const QString ha2 = hash(method + u':' + uri);
    // Without qop the hash leaves out nc and the client nonce, so the header below names them
    // under the same condition.
    const QString response =
        challenge.qopAuth ? hash(ha1 + u':' + challenge.nonce + u':' + nc + u':' + clientNonce + u":auth:"_qs + ha2)
                          : hash(ha1 + u':' + challenge.nonce + u':' + ha2);
    QString header = u"Digest username="_qs + quoted(account) + u", realm="_qs + quoted(challenge.realm) +
                     u", nonce="_qs + quoted(challenge.nonce) + u", uri="_qs + quoted(uri) + u", algorithm="_qs +
                     challenge.algorithm + u", response="_qs + quoted(response);
    if (challenge.qopAuth) header += u", qop=auth, nc="_qs + nc + u", cnonce="_qs + quoted(clientNonce);
    if (!challenge.opaque.isEmpty()) header += u", opaque="_qs + quoted(challenge.opaque);
    return header;
}
