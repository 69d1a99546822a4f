/*
 * Sends real requests through the platform client and the companion library and expects the same
 * results from both. The peers are started once and shared by all tests, while the parameterised
 * suite runs each test once per transport. A request goes from `at` through `fetch` to
 * HttpClient::send, and runTask waits for its answer or rethrows its failure. Settings, cookies,
 * the log and the cache store are global, so tests set them before use and put back what would
 * disturb the next one.
 */
#include "companion/rust_lib.h"
#include "http/cookie_jar.h"
#include "http/http_client.h"
#include "http/http_failure.h"
#include "http/http_settings.h"
#include "loopback.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "utils/decode_body.h"
#include "utils/http_log.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QStandardPaths>

namespace {

using Kind = HttpRequestFailure::Kind;

// Every peer of the table, started once for the program.
struct Peers {
    // Declared first and so destroyed last: the programs below serve and read files from this
    // folder until they end.
    QTemporaryDir dir;
    TestServer server;
    // The ports are chosen before any program starts, because configurations and arguments have to
    // name them.
    quint16 httpProxyPort = freePort(), socksPort = freePort(), h2Port = freePort(), strangerPort = freePort();
    // `h2` and `stranger` stay null when the certificates could not be made, so tests check the
    // pointer before calling ready().
    std::unique_ptr<Peer> httpProxy, socks, h2, stranger;
    std::unique_ptr<Certificates> certificates;

    Peers() {
        QFile config(dir.filePath(u"tinyproxy.conf"_qs));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("Port %1\nListen 127.0.0.1\nBind 127.0.0.4\nAllow 127.0.0.1\nTimeout 30\n"
                                    "MaxClients 20\nLogLevel Critical\nDisableViaHeader Yes\n")
                         .arg(httpProxyPort)
                         .toUtf8());
        // Closing writes the buffered text to the disk, which must happen before tinyproxy reads
        // the file.
        config.close();
        httpProxy =
            std::make_unique<Peer>(u"tinyproxy"_qs, QStringList{u"-d"_qs, u"-c"_qs, config.fileName()}, httpProxyPort);
        socks = std::make_unique<Peer>(
            u"microsocks"_qs,
            QStringList{u"-i"_qs, u"127.0.0.1"_qs, u"-p"_qs, QString::number(socksPort), u"-b"_qs, u"127.0.0.3"_qs},
            socksPort);
        certificates = std::make_unique<Certificates>(dir.path());
        QDir(dir.path()).mkdir(u"www"_qs);
        QFile page(dir.filePath(u"www/index.html"_qs));
        page.open(QIODevice::WriteOnly);
        page.write("over h2");
        page.close();
        // Falls back to /usr/sbin when nghttpd is not on the search path, as that folder is often
        // missing from an ordinary user's path.
        const auto nghttpd = [&](quint16 port, const QString& key, const QString& cert) {
            return std::make_unique<Peer>(
                QStandardPaths::findExecutable(u"nghttpd"_qs).isEmpty() ? u"/usr/sbin/nghttpd"_qs : u"nghttpd"_qs,
                QStringList{u"-a"_qs, u"127.0.0.1"_qs, u"-d"_qs, dir.filePath(u"www"_qs), QString::number(port), key,
                            cert},
                port);
        };
        if (certificates->ok) {
            h2 = nghttpd(h2Port, certificates->serverKey, certificates->serverCert);
            stranger = nghttpd(strangerPort, certificates->strangerKey, certificates->strangerCert);
            // The platform client trusts the test's authority; the companion library does not know it.
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            // Only the server's certificate leads to this authority. The stranger's is self-signed
            // and stays unknown to the platform client too.
            ssl.addCaCertificates(certificates->caCert);
            // This default holds for the whole process, so later requests need no TLS setup of
            // their own.
            QSslConfiguration::setDefaultConfiguration(ssl);
        }
    }
};

// Starts the peers on the first call and returns the same object afterwards. The companion library
// is initialised first unless that has already been done. At the end the pointer is cleared before
// the object is deleted, so it never points at a destroyed one.
Peers* peersOnce() {
    static Peers* all = nullptr;
    if (!all) {
        if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
        all = new Peers;
        // The peers end with the application, before the companion library shuts down; none outlives the test.
        qAddPostRoutine([] { delete std::exchange(all, nullptr); });
    }
    return all;
}

enum class Route { Platform, Companion };

QString routeName(Route route) { return route == Route::Platform ? u"platform"_qs : u"companion"_qs; }

Task<HttpResponse> fetch(Route route, RequestOptions options) {
    co_return co_await HttpClient::send(std::move(options), route == Route::Companion);
}

RequestOptions at(const QString& url, const QString& method = u"GET"_qs) {
    RequestOptions options;
    options.url = QUrl(url);
    options.method = method;
    return options;
}

// Returns the kind of the request's failure. If the request succeeds, the test is marked as failed
// here, so returning Other cannot satisfy a test that expects Other. Exceptions of another type
// pass through to the caller.
Kind failureKind(Route route, RequestOptions options) {
    try {
        runTask(fetch(route, std::move(options)));
    } catch (const HttpRequestFailure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure";
    return Kind::Other;
}

// Replaces all settings at once, so a call without a proxy also removes the one set before.
void setTimeouts(std::chrono::milliseconds receive, const QString& proxy = {}) {
    HttpSettings settings;
    settings.proxy = proxy;
    settings.connectTimeout = std::chrono::milliseconds(3000);
    settings.receiveTimeout = receive;
    Http::setSettings(settings);
}

}  // namespace

class Transports : public ::testing::TestWithParam<Route> {
protected:
    // Starting the programs takes time, so it happens before the suite's first test and not inside
    // a timed one.
    static void SetUpTestSuite() { peersOnce(); }
    void SetUp() override {
        setTimeouts(std::chrono::milliseconds(5000));
        runTask(HttpClient::initcacheStore());
    }
    // Runs even after a failed assertion, so short time-outs or a dead proxy never leak into the
    // next test.
    void TearDown() override { Http::setSettings({}); }

    QString url(const QString& path) const { return peersOnce()->server.url(path); }
    // One set of folders serves the whole suite, created on first use and kept until the program
    // ends.
    static ScratchFolders& scratch() {
        static ScratchFolders folders;
        return folders;
    }
    // Initialised with the fixture, so the folders exist before SetUp opens the cache store.
    [[maybe_unused]] ScratchFolders& _folders = scratch();
};

TEST_P(Transports, AnswersRedirectsAndBodies) {
    const Route route = GetParam();
    SCOPED_TRACE(routeName(route).toStdString());

    HttpResponse plain = runTask(fetch(route, at(url(u"/text"_qs))));
    EXPECT_EQ(plain.statusCode, 200);
    EXPECT_EQ(plain.body, "hello");

    HttpResponse missing = runTask(fetch(route, at(url(u"/missing"_qs))));
    EXPECT_EQ(missing.statusCode, 404);  // no status is a failure

    HttpResponse chain = runTask(fetch(route, at(url(u"/redirect/2"_qs))));
    EXPECT_EQ(chain.body, "end");
    // The chain runs from 2 over 1 to 0. The original address is 2, the final one 0, and
    // `location` names 1, the last address that answered with a redirect.
    EXPECT_EQ(chain.request.location, QUrl(url(u"/redirect/1"_qs)));
    EXPECT_EQ(chain.request.originalUrl, QUrl(url(u"/redirect/2"_qs)));
    EXPECT_EQ(chain.finalUrl, QUrl(url(u"/redirect/0"_qs)));

    // Five redirects are still followed; six fail, as HostileAnswersEndWithinTheirBounds shows.
    EXPECT_EQ(runTask(fetch(route, at(url(u"/redirect/5"_qs)))).body, "end");

    RequestOptions forbidden = at(url(u"/redirect/1"_qs));
    forbidden.followRedirects = false;
    HttpResponse kept = runTask(fetch(route, forbidden));
    EXPECT_EQ(kept.statusCode, 302);

    RequestOptions post = at(url(u"/see-other"_qs), u"POST"_qs);
    post.body = u"x=1"_qs;
    // The route echoes method, a space and the body, so a body that was wrongly kept would show up
    // as "GET x=1".
    EXPECT_EQ(runTask(fetch(route, post)).body, "GET ");  // a 303 is followed with GET and no body

    RequestOptions cross = at(url(u"/cross"_qs));
    // The redirect leads to another host name. Cookie and Authorization must be dropped on the
    // way, while an ordinary header goes along.
    cross.headers = {{u"Cookie"_qs, u"secret=1"_qs}, {u"Authorization"_qs, u"Bearer x"_qs}, {u"X-Kept"_qs, u"yes"_qs}};
    // Lower-cased because header names may be written differently by each transport, which is why
    // the searched texts are lower case too.
    const QString echoed = QString::fromUtf8(runTask(fetch(route, cross)).body).toLower();
    EXPECT_FALSE(echoed.contains(u"secret=1")) << echoed.toStdString();
    EXPECT_FALSE(echoed.contains(u"bearer")) << echoed.toStdString();
    EXPECT_TRUE(echoed.contains(u"x-kept: yes")) << echoed.toStdString();

    RequestOptions zipped = at(url(u"/gzip"_qs));
    // The caller names the encoding itself, and the body must still arrive unpacked, as the full
    // 2003 bytes.
    zipped.headers = {{u"Accept-Encoding"_qs, u"gzip"_qs}};
    const HttpResponse unzipped = runTask(fetch(route, zipped));
    EXPECT_EQ(unzipped.body, QByteArray(2000, 'z') + "end");

    const HttpResponse gbk = runTask(fetch(route, at(url(u"/gbk"_qs))));
    // The transport hands over the raw bytes; the charset from the header is applied only here.
    EXPECT_EQ(DecodeBody().decode(gbk.body, gbk.header(u"content-type")), u"你好"_qs);
}

TEST_P(Transports, Failures) {
    const Route route = GetParam();
    SCOPED_TRACE(routeName(route).toStdString());
    // The server announces 1000 bytes and closes after 10. A short body has to fail rather than
    // pass as a complete one.
    EXPECT_EQ(failureKind(route, at(url(u"/cut"_qs))), Kind::ConnectionError);
    EXPECT_EQ(failureKind(route, at(u"http://127.0.0.1:%1/"_qs.arg(freePort()))), Kind::ConnectionError);
    EXPECT_EQ(failureKind(route, at(u"file:///etc/passwd"_qs)), Kind::Other);
    // The scheme is checked again after a redirect, not only for the address first asked for.
    EXPECT_EQ(failureKind(route, at(url(u"/to-file"_qs))), Kind::Other);

    // The companion library counts whole seconds; the platform client waits 300 ms.
    setTimeouts(std::chrono::milliseconds(route == Route::Companion ? 1000 : 300));
    // The server holds this answer for up to five seconds, well past either time-out.
    EXPECT_EQ(failureKind(route, at(url(u"/slow"_qs))), Kind::ReceiveTimeout);
}

// Answers that would hold a request for ever or grow it without end fail, each with its message.
TEST_P(Transports, HostileAnswersEndWithinTheirBounds) {
    const Route route = GetParam();
    SCOPED_TRACE(routeName(route).toStdString());
    // The total bound is a few receive time-outs; the trickle's bytes each come well within one.
    HttpSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(300);
    settings.receiveTimeout = std::chrono::milliseconds(route == Route::Companion ? 1000 : 300);
    Http::setSettings(settings);
    const struct {
        const char* path;
        Kind kind;
        const char* message;
    } cases[] = {
        {"/trickle", Kind::ReceiveTimeout, ""},    {"/endless", Kind::Other, "回应超过 64 MiB"},
        {"/bomb", Kind::Other, "回应超过 64 MiB"}, {"/loop", Kind::BadResponse, ""},
        {"/redirect/6", Kind::BadResponse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QElapsedTimer clock;
        clock.start();
        try {
            runTask(fetch(route, at(url(QString::fromLatin1(c.path)))));
            ADD_FAILURE() << "no failure";
        } catch (const HttpRequestFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind) << failure.what();
            EXPECT_TRUE(QString::fromUtf8(failure.what()).contains(QString::fromUtf8(c.message))) << failure.what();
        }
        // A wide margin over the expected time: it catches a request that hangs, not one that is
        // merely slow.
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// A stored time-out of 0 or less is the default on every transport, and no large one wraps.
TEST_P(Transports, StoredTimeOutsOfZeroOrLessMeanTheDefault) {
    const Route route = GetParam();
    SCOPED_TRACE(routeName(route).toStdString());
    const struct {
        // Stored values are seconds. INT64_MAX / 100 seconds would overflow when turned into
        // milliseconds, so it has to end at the longest time-out instead.
        std::optional<std::int64_t> stored;
        std::chrono::milliseconds used;
    } cases[] = {
        {std::nullopt, HttpSettings::defaultTimeout},
        {0, HttpSettings::defaultTimeout},
        {-3, HttpSettings::defaultTimeout},
        {20, std::chrono::seconds(20)},
        {INT64_MAX / 100, HttpSettings::longestTimeout},
    };
    for (const auto& c : cases) {
        Http::setSettings(HttpSettings::fromStored({}, c.stored, c.stored));
        EXPECT_EQ(Http::settings().connectTimeout, c.used);
        EXPECT_EQ(Http::settings().receiveTimeout, c.used);
        // A real request shows that a time-out taken from 0 or -3 does not end it at once.
        EXPECT_EQ(runTask(fetch(route, at(url(u"/text"_qs)))).body, "hello");
    }
    // These values bypass fromStored, so setSettings has to apply the same rule itself.
    Http::setSettings({{}, std::chrono::milliseconds(0), std::chrono::milliseconds(-1)});
    EXPECT_EQ(Http::settings().connectTimeout, HttpSettings::defaultTimeout);
    EXPECT_EQ(runTask(fetch(route, at(url(u"/text"_qs)))).body, "hello");
}

TEST_P(Transports, Proxies) {
    const Route route = GetParam();
    SCOPED_TRACE(routeName(route).toStdString());
    ASSERT_TRUE(peersOnce()->httpProxy->ready());
    ASSERT_TRUE(peersOnce()->socks->ready());
    // The direct request gives the address to compare with: without a proxy the server sees
    // 127.0.0.1.
    EXPECT_EQ(runTask(fetch(route, at(url(u"/peer"_qs)))).body, "127.0.0.1");
    // Each proxy connects onwards from an address of its own, so the peer shows which one carried it.
    setTimeouts(std::chrono::milliseconds(5000), u"127.0.0.1:%1"_qs.arg(peersOnce()->httpProxyPort));
    // An address without a scheme is taken as an HTTP proxy.
    EXPECT_EQ(runTask(fetch(route, at(url(u"/peer"_qs)))).body, "127.0.0.4");
    setTimeouts(std::chrono::milliseconds(5000), u"socks5://127.0.0.1:%1"_qs.arg(peersOnce()->socksPort));
    EXPECT_EQ(runTask(fetch(route, at(url(u"/peer"_qs)))).body, "127.0.0.3");
    setTimeouts(std::chrono::milliseconds(5000), u"ftp://nowhere"_qs);
    // A proxy scheme that is not supported fails the request; it does not quietly go out directly.
    EXPECT_EQ(failureKind(route, at(url(u"/peer"_qs))), Kind::Other);
}

TEST_P(Transports, CookiesOfEveryHeaderAreSaved) {
    const Route route = GetParam();
    // The jar is shared by both transports' runs, so cookies saved by the first could otherwise
    // pass for those of the second.
    HttpClient::cookieJar()->deleteAll();
    const HttpResponse response = runTask(fetch(route, at(url(u"/cookies"_qs))));
    EXPECT_EQ(response.statusCode, 200);  // the malformed cookie fails neither the response nor the others
    std::vector<QString> names;
    for (const MyCookie& cookie : HttpClient::cookieJar()->load(QUrl(url(u"/"_qs)))) names.push_back(cookie.name);
    // Sorted so that the comparison does not depend on the order in which the jar returns cookies.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{u"a"_qs, u"b"_qs}));  // c's Domain does not cover the host
}

TEST_P(Transports, CertificatesAreVerified) {
    const Route route = GetParam();
    ASSERT_TRUE(peersOnce()->certificates->ok);
    ASSERT_TRUE(peersOnce()->stranger && peersOnce()->stranger->ready());
    // The certificate does name localhost, so its unknown issuer is the only reason to refuse it.
    RequestOptions stranger = at(u"https://localhost:%1/index.html"_qs.arg(peersOnce()->strangerPort));
    stranger.h2 = true;
    EXPECT_EQ(failureKind(route, stranger), Kind::BadCertificate);
}

// Names each run after its transport, so a failure shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(AllTransports, Transports, ::testing::Values(Route::Platform, Route::Companion),
                         [](const auto& info) { return routeName(info.param).toStdString(); });

TEST(Http2, NegotiatedWithNghttpd) {
    ASSERT_TRUE(peersOnce()->h2 && peersOnce()->h2->ready());
    // The certificate is accepted because Peers added the test's authority to the default TLS
    // configuration.
    RequestOptions request = at(u"https://localhost:%1/index.html"_qs.arg(peersOnce()->h2Port));
    request.h2 = true;
    const HttpResponse response = runTask(HttpClient::send(request));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "over h2");
    // nghttpd speaks nothing but HTTP/2: without it the same request cannot succeed.
    request.h2 = false;
    EXPECT_THROW(runTask(HttpClient::send(request)), HttpRequestFailure);
}

// The log is one global object. clear(false) empties it and stops recording, clear() empties it
// and starts recording, so the first request must leave no trace.
TEST(HttpLogRecording, OnlyWhileOpen) {
    httpLog().clear(false);
    runTask(HttpClient::send(at(peersOnce()->server.url(u"/text"_qs))));
    EXPECT_TRUE(httpLog().urls.empty());
    EXPECT_TRUE(httpLog().statusCodes.empty());

    httpLog().clear();
    RequestOptions post = at(peersOnce()->server.url(u"/method"_qs), u"POST"_qs);
    post.body = u"k=v"_qs;
    runTask(HttpClient::send(post));
    runTask(HttpClient::send(at(peersOnce()->server.url(u"/redirect/1"_qs))));
    // A POST is listed with its parameters, and every hop of a redirect gets an entry of its own.
    EXPECT_EQ(httpLog().getUrls(), peersOnce()->server.url(u"/method"_qs) + u"  => POST\n\nhttpParams:\n\nk=v\n"_qs +
                                       peersOnce()->server.url(u"/redirect/1"_qs) + u"  => GET\n"_qs +
                                       peersOnce()->server.url(u"/redirect/0"_qs) + u"  => GET"_qs);
    EXPECT_EQ(httpLog().getOriginalStatusCode(), u"状态码:200"_qs);
    // One code per hop: 200 for the POST, then 302 and 200 for the redirect.
    EXPECT_EQ(httpLog().statusCodes, (std::vector<int>{200, 302, 200}));
    EXPECT_TRUE(httpLog().getCurrentResponse().startsWith(u"{\n\t\t\""_qs));
    // Turns recording off again, so requests of later tests do not pile up in the log.
    httpLog().clear(false);
    EXPECT_EQ(httpLog().getUrls(), QString());
}

TEST(HttpCacheFlow, ServesWithinTheCacheTimeAndKeepsNoErrors) {
    ScratchFolders folders;
    // Comes after the scratch folders exist, so the cache store is set up while they are in place.
    runTask(HttpClient::initcacheStore());
    RequestOptions cached = at(peersOnce()->server.url(u"/counter"_qs));
    cached.cacheTime = 60;
    const HttpResponse first = runTask(HttpClient::send(cached));
    const HttpResponse second = runTask(HttpClient::send(cached));
    EXPECT_EQ(second.statusCode, 304);
    EXPECT_FALSE(second.fromNetwork);
    // The route's body counts its hits, so an equal body means that the server was not asked a
    // second time.
    EXPECT_EQ(second.body, first.body);
    EXPECT_TRUE(first.fromNetwork);

    RequestOptions error = at(peersOnce()->server.url(u"/error"_qs));
    // Sent without a cache time first. Had this error been stored, the next request would get it
    // back as a 304.
    runTask(HttpClient::send(error));
    error.cacheTime = 60;
    // The count runs for the whole process, so only the difference is meaningful.
    const int before = peersOnce()->server.hits(u"/error"_qs);
    EXPECT_EQ(runTask(HttpClient::send(error)).statusCode, 500);  // from the network, not a stored 304
    EXPECT_EQ(peersOnce()->server.hits(u"/error"_qs), before + 1);
}
