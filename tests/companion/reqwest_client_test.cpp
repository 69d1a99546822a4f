#include "companion/reqwest_client.h"
#include "companion_support.h"

#include <gtest/gtest.h>
#include "support/loopback_server.h"

#include <thread>

namespace {

class Server {
public:
    Server() {
        httplib::Server& routes = _server.routes();
        routes.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            r.set_content("slow", "text/plain");
        });
        routes.Get("/fast", [](const httplib::Request&, httplib::Response& r) { r.set_content("fast", "text/plain"); });
        routes.Get("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.status = 404;
            r.set_header("Set-Cookie", "a=1");
            r.set_header("Set-Cookie", "b=2");
            r.set_content(q.method + " " + q.get_header_value("user-agent"), "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.method + " " + q.body, "text/plain");
        });
        routes.Get("/big", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(1 << 20, 'x'), "application/octet-stream");
        });
        _server.start();
    }
    QUrl url(const char* path) const { return QUrl(_server.url(QString::fromLatin1(path))); }

private:
    LoopbackServer _server;
};

Task<QByteArray> body(ReqwestClient client, ClientRequest request) {
    StreamedResponse response = co_await client.send(request);
    co_return co_await response.body->readAll();
}

Task<std::pair<QByteArray, QByteArray>> both(ReqwestClient client, QUrl slow, QUrl fast) {
    ClientRequest first, second;
    first.url = slow;
    second.url = fast;
    Task<QByteArray> a = body(client, first);
    Task<QByteArray> b = body(client, second);
    QByteArray fastBody = co_await std::move(b);
    QByteArray slowBody = co_await std::move(a);
    co_return std::pair{slowBody, fastBody};
}

}  // namespace

TEST(ReqwestClient, RoutesMessagesByRequest) {
    ensureCompanion();
    const Server server;
    const ReqwestClient client = ReqwestClient::create(false, std::nullopt);

    const auto [slow, fast] = runTask(both(client, server.url("/slow"), server.url("/fast")));
    EXPECT_EQ(slow, "slow");
    EXPECT_EQ(fast, "fast");

    ClientRequest patch;
    patch.method = u"patch"_qs;
    patch.url = server.url("/echo");
    patch.headers = {{u"user-agent"_qs, u"korvi-test"_qs}};
    const StreamedResponse response = runTask(client.send(patch));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.reasonPhrase, u"Not Found"_qs);
    int cookies = 0;
    for (const auto& [name, value] : response.headers) cookies += name.compare(u"set-cookie", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(cookies, 2);                                           // repeated headers all reach the caller
    EXPECT_EQ(runTask(response.body->readAll()), "GET korvi-test");  // PATCH goes out as GET

    ClientRequest post;
    post.method = u"post"_qs;
    post.url = server.url("/echo");
    post.body = "x=1";
    EXPECT_EQ(runTask(body(client, post)), "POST x=1");

    ClientRequest big;
    big.url = server.url("/big");
    EXPECT_EQ(runTask(body(client, big)).size(), 1 << 20);

    EXPECT_FALSE(ReqwestClient::reasonPhrase(308));
    EXPECT_EQ(ReqwestClient::reasonPhrase(505), u"Http Version not supported"_qs);
}

TEST(ReqwestClient, FailuresReachTheCaller) {
    ensureCompanion();
    ClientRequest refused;
    refused.url = QUrl(u"http://127.0.0.1:1/"_qs);
    try {
        runTask(ReqwestClient::create(false, std::nullopt).send(refused));
        ADD_FAILURE() << "no failure";
    } catch (const CompanionHttpError& error) {
        EXPECT_EQ(error.kind(), u"connectionError"_qs);
        EXPECT_EQ(error.url(), refused.url);
    }
    // A request that cannot start fails at once instead of waiting for a completion.
    EXPECT_THROW(runTask(ReqwestClient::create(true, u"gopher://x"_qs).send(refused), 3000), CompanionError);
}
