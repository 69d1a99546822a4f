// The local text server over real loopback connections: serving, unknown paths, restarts and the purge.
#include "api/analyzer_http_server.h"
#include "api/api_rule_host.h"
#include "api/script/js_engine.h"
#include "http/http_client.h"
#include "utils/clock.h"

#include "script_support.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

HttpResponse fetch(const QString& url, const char* method = "GET") {
    RequestOptions options;
    options.url = QUrl(url);
    options.method = QString::fromLatin1(method);
    if (options.method == u"POST") options.body = QStringLiteral("x");
    return runTask(HttpClient::send(std::move(options)));
}

TEST(TextServer, ServesTextsUnderSecretNames) {
    auto& server = AnalyzerHttpServer::instance();
    runTask(server.start());
    EXPECT_FALSE(server.add(QString(), QStringLiteral("m3u8")));
    const QString address = *server.add(QStringLiteral("#EXTM3U\n中文"), QStringLiteral(" m3u8\n"));
    const QString prefix = QStringLiteral("http://localhost:%1/").arg(server.port());
    ASSERT_TRUE(address.startsWith(prefix)) << address.toStdString();
    const QString name = address.mid(prefix.size());
    EXPECT_EQ(name.size(), 32 + 5);
    EXPECT_TRUE(name.endsWith(u".m3u8"));
    EXPECT_NE(*server.add(QStringLiteral("a"), QStringLiteral("mp4")), address);

    const HttpResponse served = fetch(address);
    EXPECT_EQ(served.statusCode, 200);
    EXPECT_EQ(QString::fromUtf8(served.body), u"#EXTM3U\n中文");
    EXPECT_EQ(fetch(address + QStringLiteral("?t=1")).statusCode, 200);
    EXPECT_EQ(fetch(prefix + QStringLiteral("unknown.m3u8")).statusCode, 404);
    const HttpResponse posted = fetch(address, "POST");
    EXPECT_EQ(posted.statusCode, 200);
    EXPECT_TRUE(posted.body.isEmpty());
}

TEST(TextServer, RestartsOnlyWhenDeadAndPurgesIdleItems) {
    std::int64_t now = Clock::nowUs() + 86'400'000'000LL;  // later than any purge so far
    const Clock::Override clock([&] { return now; });
    auto& server = AnalyzerHttpServer::instance();
    runTask(server.start());
    const int port = server.port();
    const QString idle = *server.add(QStringLiteral("idle"), QStringLiteral("txt"));
    const QString read = *server.add(QStringLiteral("read"), QStringLiteral("txt"));
    now += 29LL * 60 * 1'000'000;
    EXPECT_EQ(fetch(read).statusCode, 200);  // reading renews it
    now += 2LL * 60 * 1'000'000;
    runTask(server.start());  // still answering: same port, nothing purged
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(fetch(idle).statusCode, 200);

    server.stop();
    now += 31LL * 60 * 1'000'000;
    runTask(server.start());
    EXPECT_EQ(server.size(), 0u);
    const QString prefix = QStringLiteral("http://localhost:%1").arg(server.port());
    EXPECT_EQ(fetch(prefix + QUrl(read).path()).statusCode, 404);
    EXPECT_EQ(fetch(prefix + QUrl(idle).path()).statusCode, 404);
}

TEST(TextServer, ScriptsAndServerStepsServeThroughTheHost) {
    RuleHost::install(std::make_unique<ApiRuleHost>());
    KorviJsEngine engine(testSite());
    const Json address = run(engine, "return tools.httpServer('#EXTM3U', 'mp4')");
    const Json none = run(engine, "return tools.httpServer('', 'mp4')");
    RuleHost::install(nullptr);
    ASSERT_TRUE(address.is_string());
    const QString url = QString::fromStdString(address.get<std::string>());
    EXPECT_TRUE(url.endsWith(u".mp4"));
    EXPECT_EQ(QString::fromUtf8(fetch(url).body), u"#EXTM3U");
    EXPECT_TRUE(none.is_null());
}

TEST(TextServer, OverlappingStartsBindOnce) {
    auto& server = AnalyzerHttpServer::instance();
    server.stop();
    auto both = [](AnalyzerHttpServer* s) -> Task<> {
        auto first = s->start();
        auto second = s->start();
        co_await std::move(second);
        co_await std::move(first);
    };
    runTask(both(&server));
    const int port = server.port();
    EXPECT_GT(port, 0);
    runTask(server.start());
    EXPECT_EQ(server.port(), port);
}

}  // namespace

TEST(TextServer, ClosesAConnectionThatSendsNothing) {
    auto& server = AnalyzerHttpServer::instance();
    runTask(server.start());
    server.setIdleTimeout(std::chrono::milliseconds(100));
    QTcpSocket quiet;
    QTcpSocket partial;
    for (QTcpSocket* socket : {&quiet, &partial})
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    ASSERT_TRUE(partial.waitForConnected(5000));
    partial.write("GET / HTTP/1.1\r\n");  // and never the blank line
    for (QTcpSocket* socket : {&quiet, &partial}) {
        QEventLoop loop;
        QObject::connect(socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // the bound of the test, not the server's
        if (socket->state() != QAbstractSocket::UnconnectedState) loop.exec();
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
    }
    server.setIdleTimeout(std::chrono::seconds(30));
    // The server still serves.
    EXPECT_EQ(fetch(*server.add(QStringLiteral("x"), QStringLiteral("txt"))).statusCode, 200);
}
