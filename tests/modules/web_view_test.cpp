// The web-view fetch in the real engine, against a loopback server.
#include "http/web_view_fetch.h"
#include "support/run_task.h"

#include <gtest/gtest.h>
#include "support/loopback_server.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace {

// Serves the pages that the fetch tests load: one built by script, one that requests media
// addresses and one that echoes a posted text. The routes keep no state, so the tests share a
// single instance. They reach it through two helpers that each run one web-view request to its
// end: fetch() expects an answer and returns its body, while failure() turns the thrown error into
// its text.
class PageServer {
public:
    PageServer() {
        httplib::Server& routes = _server.routes();
        // The p element exists only once the script has run; the raw source contains no such tag,
        // so finding it proves that the page was executed.
        routes.Get("/built", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "<html><head><title>T</title></head><body><script>"
                "var p=document.createElement('p');p.id='made';p.textContent='built by script';"
                "document.body.appendChild(p);</script></body></html>",
                "text/html");
        });
        // The unwanted address is requested at once and the wanted one 50 ms later, so taking the
        // first playlist seen would give the wrong answer.
        routes.Get("/media", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "<html><body><script>fetch('/skip/first.m3u8?ad=1');"
                "setTimeout(function(){fetch('/video/main.m3u8')},50);</script></body></html>",
                "text/html");
        });
        routes.Get(R"(/(skip|video)/.*)", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("#EXTM3U", "application/vnd.apple.mpegurl");
        });
        // The bytes come back as they were posted and are declared UTF-8, so the text survives
        // only if the view posted it in that encoding.
        routes.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content("<html><body><pre>" + q.body + "</pre></body></html>", "text/html; charset=utf-8");
        });
        _server.start();
    }
    QString url(const char* path) const { return _server.url(QString::fromLatin1(path)); }

private:
    LoopbackServer _server;
};

// Built on the first call, which comes from a running test and therefore after main() has made the
// application object.
PageServer& server() {
    static PageServer instance;
    return instance;
}

QString fetch(const QString& url, WebViewOptions options, QString method = u"GET"_qs,
              std::optional<QByteArray> body = std::nullopt) {
    const HttpResponse response = runTask(WebViewFetch::request(url, {}, std::move(options), method, body), 30000);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.webview);
    EXPECT_TRUE(response.headers.isEmpty());  // the engine shows no response headers
    return QString::fromUtf8(response.body);
}

// A request that succeeds gives "no failure", so a test that accepts any error can simply compare
// against that text.
QString failure(const QString& url, WebViewOptions options) {
    try {
        runTask(WebViewFetch::request(url, {}, std::move(options)), 30000);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return u"no failure"_qs;
}

WebViewOptions quick() {
    WebViewOptions options;
    options.webviewJsDelay = u"50"_qs;
    return options;
}

}  // namespace

TEST(WebViewFetch, ScriptBuiltHtml) {
    const QString html = fetch(server().url("/built"), quick());
    EXPECT_TRUE(html.contains(u"<p id=\"made\">built by script</p>"_qs)) << html.toStdString();
}

TEST(WebViewFetch, ScriptResult) {
    WebViewOptions options = quick();
    // With a script set, its result becomes the body in place of the page's HTML: the title "T",
    // the bar and the paragraph's text.
    options.webviewJs = u"document.title + '|' + document.getElementById('made').textContent"_qs;
    EXPECT_EQ(fetch(server().url("/built"), options), u"T|built by script"_qs);
    // A null result counts as empty and must be an error, not a body reading "null".
    options.webviewJs = u"null"_qs;
    EXPECT_EQ(failure(server().url("/built"), options), u"错误:webviewJs脚本执行结果为空"_qs);
    // This yields a number and not a string, which must end in a script error instead of the text
    // "2".
    options.webviewJs = u"1 + 1"_qs;
    EXPECT_TRUE(failure(server().url("/built"), options).startsWith(u"webviewJs错误:"_qs));
    // The engine's own message has to come through, as it names the function that does not exist.
    options.webviewJs = u"missing()"_qs;
    EXPECT_TRUE(failure(server().url("/built"), options).contains(u"missing"_qs));
}

TEST(WebViewFetch, SniffedMediaAddress) {
    WebViewOptions options = quick();
    // Both playlist addresses match this pattern; the second pattern then rules out
    // /skip/first.m3u8?ad=1. The body is the matching address itself, not what the server sends
    // for it.
    options.sourceRegex = u"\\.m3u8"_qs;
    options.notSourceRegex = u"ad=1"_qs;
    EXPECT_EQ(fetch(server().url("/media"), options), server().url("/video/main.m3u8"));
}

TEST(WebViewFetch, PostedTextIsUtf8) {
    const QString html = fetch(server().url("/echo"), quick(), u"POST"_qs, QByteArray("名=值"));
    EXPECT_TRUE(html.contains(u"名=值"_qs)) << html.toStdString();
}

TEST(WebViewFetch, TimeOutAndRefusals) {
    WebViewOptions options;
    options.sourceRegex = u"never-requested"_qs;
    options.webviewJsDelay = u"29900"_qs;  // the time-out is |30000 - delay|: 100 ms
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failure(server().url("/built"), options), u"网络错误!加载超时"_qs);
    // The limit leaves the engine ample time beyond the 100 ms, but is far enough below 30000 to
    // fail if the delay were not subtracted.
    EXPECT_LT(timer.elapsed(), 10000);

    // Which message comes does not matter here, only that an address of a local file is refused.
    EXPECT_NE(failure(u"file:///etc/passwd"_qs, quick()), u"no failure"_qs);
    WebViewOptions typed;
    // The quotes are part of the value, so the option holds a quoted string where bare digits are
    // wanted.
    typed.webviewJsDelay = u"\"1000\""_qs;
    EXPECT_TRUE(failure(server().url("/built"), typed).startsWith(u"type error"_qs));
}

int main(int argc, char** argv) {
    // The offscreen platform needs no display; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt requires this attribute before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
