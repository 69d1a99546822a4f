// Digest authentication: the answers of the published examples, the challenges we take or leave, and a
// WebDAV exchange with a server that accepts nothing else.
#include "exchange/http_digest.h"
#include "exchange/webdav.h"

#include "database/data_base.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <atomic>
#include <mutex>

namespace {

// Reads one parameter of a header, quoted (group 1) or bare (group 2). The name has to follow the
// start, a comma or white space; without that, asking for nonce could find the end of cnonce. A
// parameter that is absent or empty gives an empty string. The name goes into the pattern
// unescaped, so pass plain letters only.
QString field(const QString& header, const QString& name) {
    const QRegularExpression pattern(QStringLiteral(R"re((?:^|[\s,])%1=(?:"([^"]*)"|([^,\s]*)))re").arg(name));
    const QRegularExpressionMatch match = pattern.match(header);
    return match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
}

TEST(HttpDigest, AnswersMatchThePublishedExamples) {
    struct Example {
        const char* algorithm;
        const char* realm;
        const char* nonce;
        const char* opaque;
        const char* password;
        const char* clientNonce;
        const char* response;
    };
    // The password is spelled with a capital O in the first row and a small one in the others. The
    // response is a hash over it, so the spelling has to stay.
    const Example examples[] = {
        {"MD5", "testrealm@host.com", "dcd98b7102dd2f0e8b11d0f600bfb0c093", "5ccc069c403ebaf9f0171e9517f40e41",
         "Circle Of Life", "0a4f113b", "6629fae49393a05397450978507c4ef1"},
        {"MD5", "http-auth@example.org", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
         "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS", "Circle of Life",
         "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "8ca523f5e9506fed4657c9700eebdbec"},
        {"SHA-256", "http-auth@example.org", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
         "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS", "Circle of Life",
         "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
         "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
    };
    for (const Example& example : examples) {
        // The challenge offers auth-int beside auth. The expected responses are those of auth, so
        // picking the other one fails the test.
        const auto challenge = DigestChallenge::parse(
            QStringLiteral(R"(Digest realm="%1", qop="auth,auth-int", algorithm=%2, nonce="%3", opaque="%4")")
                .arg(QString::fromLatin1(example.realm), QString::fromLatin1(example.algorithm),
                     QString::fromLatin1(example.nonce), QString::fromLatin1(example.opaque)));
        ASSERT_TRUE(challenge.has_value()) << example.algorithm;
        // The request count and the client nonce are passed in rather than made up inside, which
        // is what lets a fixed response be expected. The count 1 has to appear as eight digits,
        // 00000001, in nc.
        const QString header =
            digestAuthorization(*challenge, u"GET"_qs, u"/dir/index.html"_qs, u"Mufasa"_qs,
                                QString::fromLatin1(example.password), 1, QString::fromLatin1(example.clientNonce));
        EXPECT_EQ(field(header, u"response"_qs), QString::fromLatin1(example.response)) << example.realm;
        EXPECT_EQ(field(header, u"nc"_qs), u"00000001"_qs);
        EXPECT_EQ(field(header, u"opaque"_qs), QString::fromLatin1(example.opaque));
        // The password may enter the header only as part of the hash.
        EXPECT_FALSE(header.contains(QString::fromLatin1(example.password)));
    }
}

TEST(HttpDigest, OnlyADigestChallengeWithAKnownAlgorithmIsTaken) {
    // Commas separate both the two challenges and the parameters of one, so the realm "a" of Basic
    // must not leak into Digest. TRUE in capitals still counts as stale, and a challenge without
    // qop leaves qopAuth false.
    const auto both = DigestChallenge::parse(u"Basic realm=\"a\", Digest realm=\"b\", nonce=\"n\", stale=TRUE"_qs);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->realm, u"b"_qs);
    EXPECT_TRUE(both->stale);
    EXPECT_FALSE(both->qopAuth);
    // Refused in turn: another scheme, an algorithm that is not supported, and a Digest challenge
    // without a nonce.
    for (const char* refused :
         {"Basic realm=\"a\"", "Digest realm=\"a\", nonce=\"n\", algorithm=SHA-512-256", "Digest realm=\"a\""})
        EXPECT_FALSE(DigestChallenge::parse(QString::fromLatin1(refused)).has_value()) << refused;
}

// A WebDAV server that takes only Digest (MD5, qop auth) for one account, and lets each nonce serve
// three requests before it calls it stale.
class DigestServer {
public:
    DigestServer() {
        // Returns true when the handler may go on; otherwise the 401 is already filled in and the
        // handler must leave at once. authorised() takes _mutex itself and the mutex is not
        // recursive, so the lock here may only be taken after that call.
        const auto guard = [this](const httplib::Request& request, httplib::Response& response) {
            if (authorised(request)) return true;
            std::lock_guard lock(_mutex);
            const bool stale = request.has_header("Authorization") && _staleSeen;
            response.status = 401;
            // Basic stands first in the same header value, so the client has to look past it:
            // authorised() refuses whatever does not start with Digest.
            response.set_header("WWW-Authenticate", QStringLiteral(R"(Basic realm="dav", Digest realm="dav", )"
                                                                   R"(qop="auth", nonce="%1", opaque="o"%2)")
                                                        .arg(_nonce, stale ? u", stale=true"_qs : QString())
                                                        .toStdString());
            return false;
        };
        _server.routes().Options("/.*", [guard](const httplib::Request& request, httplib::Response& response) {
            if (guard(request, response)) response.status = 200;
        });
        // One body is kept whatever the path, and GET on any path gives it back.
        _server.routes().Put("/.*", [this, guard](const httplib::Request& request, httplib::Response& response) {
            if (!guard(request, response)) return;
            std::lock_guard lock(_mutex);
            _stored = request.body;
            response.status = 201;
        });
        _server.routes().Get("/.*", [this, guard](const httplib::Request& request, httplib::Response& response) {
            if (!guard(request, response)) return;
            std::lock_guard lock(_mutex);
            response.set_content(_stored, "application/zip");
        });
        // The routes are in place before the server starts to answer.
        _server.start();
    }
    QString url() const { return _server.url(u""_qs); }
    int refused() const { return _refused; }

private:
    static QString md5(const QString& text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    // Works out the response anew from the fields the client sent and the one known account. The
    // age of the nonce is checked last, so _staleSeen is set only for a client that has shown the
    // right password.
    bool authorised(const httplib::Request& request) {
        const QString header = QString::fromStdString(request.get_header_value("Authorization"));
        std::lock_guard lock(_mutex);
        if (!header.startsWith(u"Digest ")) return ++_refused, false;
        const QString nc = field(header, u"nc"_qs);
        const QString expected = md5(md5(u"reader:dav:open-sesame"_qs) + u':' + field(header, u"nonce"_qs) + u':' + nc +
                                     u':' + field(header, u"cnonce"_qs) + u":auth:"_qs +
                                     md5(QString::fromStdString(request.method) + u':' + field(header, u"uri"_qs)));
        // The hash is made with the nonce of the header, so an answer to an old nonce still passes
        // here and is turned away as stale below. The uri must equal the real target, or an answer
        // made for one path would open another.
        const bool valid = field(header, u"response"_qs) == expected &&
                           field(header, u"uri"_qs) == QString::fromStdString(request.target) &&
                           field(header, u"opaque"_qs) == u"o";
        if (!valid) return ++_refused, false;
        if (field(header, u"nonce"_qs) != _nonce) return ++_refused, _staleSeen = true, false;
        // The third accepted request is still answered. The one after it, if it comes with
        // first-nonce, is refused and told stale=true.
        if (++_uses == 3) {  // the nonce has served its time: the next request meets a new one
            _nonce = u"second-nonce"_qs;
            _uses = 0;
        }
        return true;
    }

    LoopbackServer _server;
    // Guards the nonce, its count, the stale mark and the stored body, since the server may run
    // handlers on several threads.
    std::mutex _mutex;
    QString _nonce = u"first-nonce"_qs;
    int _uses = 0;
    bool _staleSeen = false;
    // Atomic, so refused() can read it without the lock.
    std::atomic<int> _refused = 0;
    std::string _stored;
};

TEST(HttpDigest, AWebDavServerThatAsksForDigestIsReachedAndAWrongPasswordRefused) {
    ScratchFolders folders;
    runTask(DataBaseUtils::init());
    DigestServer server;
    WebDavClient client(server.url(), u"reader"_qs, u"open-sesame"_qs);
    // These 22 bytes are the end record of a zip without entries, the smallest complete archive.
    // The zeros also show that the body is not cut at a null byte.
    const QByteArray bytes("PK\x05\x06" + QByteArray(18, '\0'));
    runTask(client.upload(u"/KORVI/2026-03-05.windows.zip"_qs, bytes));               // the first answer is a challenge
    EXPECT_EQ(runTask(client.download(u"/KORVI/2026-03-05.windows.zip"_qs)), bytes);  // the nonce goes stale here
    EXPECT_EQ(runTask(client.download(u"/KORVI/2026-03-05.windows.zip"_qs)), bytes);

    WebDavClient wrong(server.url(), u"reader"_qs, u"guess"_qs);
    // A try block instead of EXPECT_THROW, because the message is checked as well. The client has
    // to give up with an error rather than answer challenge after challenge.
    try {
        runTask(wrong.download(u"/KORVI/2026-03-05.windows.zip"_qs));
        ADD_FAILURE() << "a wrong password was let in";
    } catch (const WebDavError& error) {
        EXPECT_STREQ(error.what(), "Unauthorized");
    }
    DataBaseUtils::setDatabase(nullptr);
}

}  // namespace
