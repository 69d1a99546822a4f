/*
 * Speaks WebDAV to a backup server and decides how a day's backup gets there. Each client method
 * goes through send, which adds the authorization and answers a Digest challenge, then through
 * expect, which turns an unwanted status into a WebDavError. The Digest state stays in the client
 * between requests, so later ones reuse the nonce with a rising count. WebDavBackup::upload uses
 * one client for the whole job: create the folder, list it, compare an archive already there, then
 * write.
 */
#include "exchange/webdav.h"

#include "database/app_data_unique_mange.h"
#include "exchange/backup_restore.h"
#include "http/http_client.h"
#include "http/http_failure.h"
#include "utils/background.h"
#include "utils/input_limits.h"
#include "utils/random.h"
#include "utils/toast.h"

#include <QLocale>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

QString joined(const QString& server, const QString& path) {
    QString base = server;
    while (base.endsWith(u'/')) base.chop(1);
    return base + (path.startsWith(u'/') ? path : u'/' + path);
}

// The text comes from the status code alone; a code outside the table, such as 502, reads "HTTP
// 502".
QString reasonOf(int status) {
    switch (status) {
        case 401: return QStringLiteral("Unauthorized");
        case 403: return QStringLiteral("Forbidden");
        case 404: return QStringLiteral("Not Found");
        case 405: return QStringLiteral("Method Not Allowed");
        case 409: return QStringLiteral("Conflict");
        case 423: return QStringLiteral("Locked");
        case 500: return QStringLiteral("Internal Server Error");
        case 503: return QStringLiteral("Service Unavailable");
        case 507: return QStringLiteral("Insufficient Storage");
        default: return QStringLiteral("HTTP %1").arg(status);
    }
}

}  // namespace

WebDavClient::WebDavClient(QString server, QString account, QString password)
    : _server(std::move(server)), _account(std::move(account)), _password(std::move(password)) {}

// Under Digest each call uses up one nonce count, so call it exactly once for each request that is
// sent.
QString WebDavClient::authorization(const QString& method, const QUrl& url) {
    // Until a Digest challenge has been taken up, every request carries Basic credentials.
    if (!_digest) return u"Basic "_qs + QString::fromLatin1((_account + u':' + _password).toUtf8().toBase64());
    const QString target =
        url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded);
    return digestAuthorization(*_digest, method, target.isEmpty() ? u"/"_qs : target, _account, _password,
                               ++_nonceCount, _clientNonce);
}

Task<WebDavClient::Answer> WebDavClient::send(QString method, QString path, QByteArray body,
                                              QList<QPair<QString, QString>> headers) {
    RequestOptions options = HttpClient::makeOptions({}, -1, false);
    options.method = method;
    options.url = QUrl(joined(_server, path));
    if (!options.url.isValid() || (options.url.scheme() != u"https" && options.url.scheme() != u"http"))
        throw WebDavError("服务器地址无效");
    // A PUT gets a body even when it is empty; other methods with no bytes send none.
    if (!body.isEmpty() || method == u"PUT") options.body = body;
    // The user's own archives, over any line: only the stall time-outs apply, and an answer may be as large as
    // the largest archive a restore reads back, no larger.
    options.largestBody = qint64(InputLimits::largestRestore);
    options.totalBound = false;
    // A second try answers a Digest challenge: the first of this client, or one whose nonce ran out.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts from a fresh copy, because the request is moved away on sending and
        // the authorization differs from one attempt to the next.
        RequestOptions request = options;
        request.headers = headers;
        request.headers.append({u"authorization"_qs, authorization(method, options.url)});
        HttpResponse response;
        try {
            response = co_await HttpClient::send(std::move(request));
        } catch (const HttpRequestFailure& failure) {
            throw WebDavError(failure.what());
        }
        // Only the first attempt may lead to another, so a call sends two requests at most; a
        // second 401 goes back to the caller as an ordinary answer.
        if (response.statusCode == 401 && attempt == 0) {
            std::optional<DigestChallenge> challenge;
            // The first header value that parses as a Digest challenge wins. The comparison
            // expects header names in lower case, as CompanionTransport delivers them.
            for (const auto& [name, value] : response.headers)
                if (name == u"www-authenticate" && !challenge) challenge = DigestChallenge::parse(value);
            // With a challenge already in use, a 401 that is not marked stale means the
            // credentials were refused, and repeating them would not help. A stale one only asks
            // for a new nonce.
            if (challenge && (!_digest || challenge->stale)) {
                _digest = std::move(challenge);
                // The count belongs to the nonce: it restarts at 0, and authorization raises it
                // before use, so the first request under a new nonce carries 1.
                _nonceCount = 0;
                _clientNonce = Random::code(16);
                continue;
            }
        }
        // Any status is handed back, errors included; judging it is left to expect.
        co_return Answer{response.statusCode, std::move(response.body), reasonOf(response.statusCode)};
    }
}

void WebDavClient::expect(const Answer& answer, std::initializer_list<int> ok) {
    for (const int status : ok)
        if (answer.status == status) return;
    throw WebDavError(answer.message.toStdString());
}

Task<> WebDavClient::createFolder(QString path) {
    const Answer answer = co_await send(u"MKCOL"_qs, path);
    // 405 is how a server answers MKCOL for a folder that already exists.
    expect(answer, {201, 405});
}

Task<> WebDavClient::upload(QString path, QByteArray bytes) {
    // A small request goes first, so that refused access or a Digest challenge can show up here,
    // before the whole archive is sent.
    expect(co_await send(u"OPTIONS"_qs, u"/"_qs), {200, 204});
    expect(co_await send(u"PUT"_qs, path, bytes, {{u"content-type"_qs, u"application/zip"_qs}}), {200, 201, 204});
}

Task<std::vector<WebDavEntry>> WebDavClient::list(QString folder) {
    const QByteArray query = R"(<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:"><d:prop>)"
                             R"(<d:displayname/><d:getcontentlength/><d:getlastmodified/><d:resourcetype/>)"
                             R"(</d:prop></d:propfind>)";
    // Depth 1 asks for the folder and its direct children, not for what lies deeper.
    const Answer answer = co_await send(u"PROPFIND"_qs, folder, query,
                                        {{u"depth"_qs, u"1"_qs}, {u"content-type"_qs, u"application/xml"_qs}});
    if (answer.status == 405) throw WebDavError("xml parse error(405)");
    // 207 is Multi-Status, the one success status that carries a listing.
    expect(answer, {207});
    co_return parseListing(answer.body, QUrl(joined(_server, folder)).path());
}

Task<QByteArray> WebDavClient::download(QString path) {
    expect(co_await send(u"OPTIONS"_qs, u"/"_qs), {200, 204});
    Answer answer = co_await send(u"GET"_qs, path);
    expect(answer, {200});
    co_return std::move(answer.body);
}

// 404 passes because the file is then gone, which is what the caller wants.
Task<> WebDavClient::remove(QString path) { expect(co_await send(u"DELETE"_qs, path), {200, 204, 404}); }

// Reads the XML as a stream and fills one entry between the start and end of each "response".
// Element names are compared without their namespace prefix, so "d:href" and "D:href" are the same
// here.
std::vector<WebDavEntry> WebDavClient::parseListing(const QByteArray& xml, const QString& self) {
    std::vector<WebDavEntry> entries;
    QXmlStreamReader reader(xml);
    WebDavEntry entry;
    bool inResponse = false;
    bool sawMultistatus = false;
    // Brings paths to one comparable form: "/dav/My%20Files/" and "/dav/My Files" both become
    // "/dav/My Files"; a lone "/" stays.
    const auto normal = [](QString path) {
        path = QUrl::fromPercentEncoding(path.toUtf8());
        while (path.endsWith(u'/') && path.size() > 1) path.chop(1);
        return path;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == u"multistatus") sawMultistatus = true;
            if (name == u"response")
                inResponse = true, entry = {};
            else if (!inResponse)
                continue;
            else if (name == u"href")
                entry.path = reader.readElementText().trimmed();
            else if (name == u"getcontentlength")
                entry.size = reader.readElementText().trimmed().toLongLong();
            else if (name == u"getlastmodified") {
                const QString text = reader.readElementText().trimmed();
                // The HTTP date form, "Tue, 29 Dec 2026 10:59:00 GMT", read in English whatever the locale.
                if (text.endsWith(u"GMT")) {
                    QDateTime time = QLocale::c().toDateTime(text.left(text.size() - 4).trimmed(),
                                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
                    // Labels the parsed clock time as UTC without shifting it; toLocalTime then
                    // converts, so 10:59 GMT becomes 18:59 at UTC+8. A date that cannot be read
                    // leaves modified empty.
                    time.setTimeSpec(Qt::UTC);
                    if (time.isValid()) entry.modified = time.toLocalTime();
                }
            } else if (name == u"collection")
                entry.folder = true;
        } else if (reader.isEndElement() && reader.name() == u"response") {
            inResponse = false;
            if (entry.path.isEmpty()) continue;
            // A server may answer with whole addresses: the path is what counts.
            if (entry.path.startsWith(u"http")) entry.path = QUrl(entry.path).path(QUrl::FullyEncoded);
            if (entry.folder && !entry.path.endsWith(u'/')) entry.path += u'/';
            // A depth 1 answer lists the folder itself beside its children; left in, it would look
            // like a subfolder.
            if (normal(entry.path) == normal(self)) continue;
            // The closing "/" of a folder has to go first, or the last section would be empty.
            entry.name = normal(entry.path).section(u'/', -1);
            entries.push_back(entry);
        }
    }
    // Well-formed XML of another kind has no multistatus and a cut answer sets the reader's error;
    // both throw. A multistatus without children is a valid empty listing.
    if (reader.hasError() || !sawMultistatus) throw WebDavError("xml parse error");
    return entries;
}

namespace WebDavBackup {

QString folder() { return QStringLiteral("/KORVI/"); }

QString fileOf(QDate day) {
    return folder() + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".windows.zip");
}

Task<> upload(QByteArray bytes, QDate day, bool automatic) {
    const auto& record = AppDataUniqueMange::appDataUnique();
    // A record without the switch counts as switched on.
    if (!record || !record->enableWebdav.value_or(true)) co_return;
    // The three settings are copied before the first co_await, so a change made during the upload
    // cannot mix old and new values.
    const QString server = record->webdavServer.value_or(QString());
    const QString account = record->webdavAccount.value_or(QString());
    const QString password = record->webdavPassword.value_or(QString());
    if (server.isEmpty() || account.isEmpty() || password.isEmpty()) co_return;
    try {
        WebDavClient client(server, account, password);
        // The folder has to come first: listing one that does not exist would get a 404, on which
        // list throws.
        co_await client.createFolder(folder());
        // The day's remote archive may be another computer's: what it holds that this backup lacks is kept.
        const std::vector<WebDavEntry> present = co_await client.list(folder());
        const auto taken = [&present](const QString& name) {
            return std::any_of(present.begin(), present.end(),
                               [&](const WebDavEntry& entry) { return entry.name == name; });
        };
        const QString name = fileOf(day).section(u'/', -1);
        if (taken(name)) {
            const QByteArray remote = co_await client.download(fileOf(day));
            // Both archives are unpacked and compared in the background, on captured copies of
            // their bytes.
            const bool lacks = co_await inBackground([remote, bytes] {
                try {
                    return Backup::lacksAny(Backup::identifiers(Backup::stage(remote, false)),
                                            Backup::identifiers(Backup::stage(bytes, false)));
                } catch (const BackupError&) {
                    return true;  // what cannot be read is no one's to replace
                }
            });
            if (lacks && automatic) {
                Utils::toast(QStringLiteral("webdav上今天的备份含有本资料库没有的记录, 未覆盖"));
                co_return;
            }
            // The older archive is stored under its new name before the day's file is overwritten.
            // If that upload throws, the last one is never reached and the remote file stays as it
            // is.
            if (lacks) {
                const QString aside = Backup::asideName(name, taken);
                co_await client.upload(folder() + aside, remote);
                Utils::toast(u"webdav上今天较早的备份含有本资料库没有的记录, 已保留为 "_qs + aside);
            }
        }
        // Reached when the name is free, when the remote archive holds nothing extra, or once its
        // copy has been set aside.
        co_await client.upload(fileOf(day), bytes);
        Utils::toast(QStringLiteral("备份至webdav成功"));
    } catch (const WebDavError& error) {
        // WebDavError is itself a std::exception, so its handler has to stand first to give the
        // hint about the account.
        Utils::toast(QStringLiteral("备份Webdav错误[") + QString::fromUtf8(error.what()) +
                     QStringLiteral("]!请检查账号或应用密码是否正确!"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("备份Webdav错误:") + QString::fromUtf8(error.what()));
    }
}

}  // namespace WebDavBackup
