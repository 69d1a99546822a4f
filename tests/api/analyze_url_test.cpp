// URL rules against a loopback server: what goes out for each rule, what comes back, and the address helpers.
#include "api/analyze_url.h"
#include "api/api_rule_host.h"

#include "script_support.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <QFile>
#include <mutex>

namespace {

// A copy of one request as it reached the server, which stays valid after the handler has
// returned.
struct Seen {
    std::string method, target, body;
    httplib::Headers headers;
    // Names match in any case, as the header map compares them that way. A missing header reads as
    // empty text, so `count` is needed to tell it from an empty one, or to notice a header sent
    // twice.
    std::string header(const char* name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    size_t count(const char* name) const { return headers.count(name); }
};

// A server that answers every GET and POST and remembers them in order of arrival. The handlers
// run on the server's threads while the test reads, so both sides take the mutex.
class Recorder {
public:
    Recorder() {
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(_mutex);
            // Stored before the answer is written: once the client has its response, the request
            // is already in the list.
            _seen.push_back(Seen{request.method, request.target, request.body, request.headers});
            // A client that follows this goes on to `/elsewhere` and gets the plain "ok", which
            // leaves two entries for one rule.
            if (request.path == "/moved") {
                response.status = 302;
                response.set_header("Location", "/elsewhere");
                return;
            }
            if (request.path == "/gbk") {
                // The bytes are 中文 in GBK, and the header names that charset, so a reader that
                // assumed UTF-8 would not get the text back.
                response.set_content("\xd6\xd0\xce\xc4", "text/html; charset=gbk");
                return;
            }
            response.set_content("ok", "text/plain");
        };
        server.routes().Get(".*", record);
        server.routes().Post(".*", record);
        server.start();
    }
    std::vector<Seen> seen() {
        const std::lock_guard lock(_mutex);
        // Returns a copy made under the lock, so the caller can look through it while requests
        // still arrive.
        return _seen;
    }
    LoopbackServer server;

private:
    std::mutex _mutex;
    std::vector<Seen> _seen;
};

SiteRule siteOf(const Recorder& recorder, const char* headers = nullptr) {
    SiteRule site = testSite();
    // With the server's base address as host, the rules below can name bare paths. The recorder
    // has to outlive the requests made with this site.
    site.host = recorder.server.url(QString());
    if (headers) site.httpHeaders = QString::fromUtf8(headers);
    return site;
}

// The rule is parsed as JSON first, so a plain address must be written with its JSON quotes, as in
// `"/a?x=1"`.
HttpResponse send(const char* rule, const SiteRule& site) {
    return runTask(AnalyzeUrl::urlRuleParser(JsonText::parse(QString::fromUtf8(rule)), site));
}

// What a rule should put on the wire. Only the headers listed in a row are compared; others may be
// sent as well.
struct RequestCase {
    const char* name;
    const char* rule;  // JSON
    const char* method;
    const char* target;
    const char* body;
    std::vector<std::pair<const char*, const char*>> headers;
};

// The character 中 shows which encoding was used: it is D6 D0 in GBK and E4 B8 AD in UTF-8. In a
// text body the `&` and `=` stay as they are and only the characters beyond ASCII are escaped. An
// object body goes out as JSON, and with an encoding its text is escaped in the same way, so é
// becomes %C3%A9.
const RequestCase requestCases[] = {
    {"plain address", R"("/a?x=1")", "GET", "/a?x=1", "", {{"Accept", "*/*"}, {"Connection", "keep-alive"}}},
    {"option object, method in any case", R"({"URL": "/p", "Method": "post", "body": "k=v"})", "POST", "/p", "k=v", {}},
    {"object body as JSON",
     R"({"url": "/p", "method": "POST", "body": {"a": 1, "b": "中"}})",
     "POST",
     "/p",
     R"({"a":1,"b":"中"})",
     {{"Content-Type", "application/json"}}},
    {"GET ignores the body", R"({"url": "/g", "body": "x"})", "GET", "/g", "", {}},
    {"gbk encodes the address", R"({"url": "/s?q=中", "encoding": "gbk"})", "GET", "/s?q=%D6%D0", "", {}},
    {"GBK in capitals selects nothing", R"({"url": "/s?q=中", "encoding": "GBK"})", "GET", "/s?q=%E4%B8%AD", "", {}},
    {"gbk encodes a text body",
     R"({"url": "/p", "method": "POST", "body": "k=中文&n=1", "encoding": "gbk"})",
     "POST",
     "/p",
     "k=%D6%D0%CE%C4&n=1",
     {}},
    {"utf-8 encodes an object body as text",
     R"({"url": "/p", "method": "POST", "body": {"k": "é"}, "encoding": "UTF-8"})",
     "POST",
     "/p",
     R"({"k":"%C3%A9"})",
     {}},
    {"option headers, numbers as text",
     R"({"url": "/h", "headers": {"X-A": "1", "X-N": 2}})",
     "GET",
     "/h",
     "",
     {{"X-A", "1"}, {"X-N", "2"}}},
    {"option headers as JSON text", R"({"url": "/h", "headers": "{\"X-T\": \"t\"}"})", "GET", "/h", "", {{"X-T", "t"}}},
    {"a quote in the address", R"({"url": "/q?k=a\"b"})", "GET", "/q?k=a%22b", "", {}},
};

TEST(AnalyzeUrl, RequestsGoOutAsTheRuleSays) {
    Recorder recorder;
    const SiteRule site = siteOf(recorder);
    for (const RequestCase& row : requestCases) {
        SCOPED_TRACE(row.name);
        // The recorder is shared by all rows, so each row counts from what was there before it.
        const size_t before = recorder.seen().size();
        const HttpResponse response = send(row.rule, site);
        EXPECT_EQ(response.statusCode, 200);
        const auto seen = recorder.seen();
        // Exactly one new request means that the last entry belongs to this row; otherwise the
        // checks below would read another row's request.
        ASSERT_EQ(seen.size(), before + 1);
        const Seen& request = seen.back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.target, row.target);
        EXPECT_EQ(request.body, row.body);
        for (const auto& [name, value] : row.headers) EXPECT_EQ(request.header(name), value) << name;
        // Every row must carry the default agent once, whatever its options are.
        EXPECT_EQ(request.count("User-Agent"), 1u);
        EXPECT_NE(request.header("User-Agent").find("Chrome/100.0.4896.60"), std::string::npos);
    }
}

TEST(AnalyzeUrl, RuleHeadersComeBetweenDefaultsAndOptions) {
    Recorder recorder;
    // Three layers meet here. The rule's `user-agent` replaces the default although its case
    // differs, and the count of 1 shows that it was not added beside it. `X-R` is in both the rule
    // and the options, and the option wins.
    const SiteRule site = siteOf(recorder, R"({"user-agent": "mine", "Accept": "text/html", "X-R": "r"})");
    send(R"({"url": "/h", "headers": {"X-R": "option"}})", site);
    const Seen request = recorder.seen().back();
    EXPECT_EQ(request.header("User-Agent"), "mine");
    EXPECT_EQ(request.count("User-Agent"), 1u);
    EXPECT_EQ(request.header("Accept"), "text/html");
    EXPECT_EQ(request.header("X-R"), "option");

    SiteRule broken = site;
    // Unreadable rule headers stop the request with an error instead of being left out.
    broken.httpHeaders = QStringLiteral("{not json");
    EXPECT_THROW(send(R"("/x")", broken), UrlRuleError);
}

TEST(AnalyzeUrl, NoRequestAndFailures) {
    Recorder recorder;
    const SiteRule site = siteOf(recorder);
    // Four ways to ask for nothing: the word null with spaces around it, an empty address, options
    // without an address, and JSON null.
    for (const char* rule : {R"(" null ")", R"({"url": ""})", R"({"method": "POST"})", "null"}) {
        SCOPED_TRACE(rule);
        const HttpResponse response = send(rule, site);
        EXPECT_EQ(response.statusCode, 322);
        EXPECT_EQ(response.request.url.toString(), QString());
        // The answer describes an empty GET, even for the rule whose options say POST.
        EXPECT_EQ(response.request.method, u"GET");
        // The body decodes to one character with code 0, which is not the same as an empty string.
        EXPECT_EQ(AnalyzeUrl::decodeBody(response), QString(QChar(0)));
    }
    EXPECT_TRUE(recorder.seen().empty());

    // Wrong types are refused, not converted: the text "1" is no integer and the number 1 is no
    // boolean. Each message is compared in full, because it is what a rule's author gets to read.
    const std::pair<const char*, const char*> failures[] = {
        {"12", "url 只接受String和Map类型"},
        {R"({"url": "/x", "method": "put"})", "不支持的请求"},
        {R"({"url": 5})", "url 须为文本"},
        {R"({"url": "/x", "cacheTime": "1"})", "cachetime 须为整数"},
        {R"({"url": "/x", "forbidRedirect": 1})", "forbidRedirect 须为布尔值"},
        {R"({"url": "/x", "responseDecode": 1})", "responseDecode 须为文本"},
    };
    for (const auto& [rule, message] : failures) EXPECT_EQ(failure([&] { send(rule, site); }), message) << rule;
    // The options are checked before anything is sent, so even the rules with a good address leave
    // no request behind.
    EXPECT_TRUE(recorder.seen().empty());
}

TEST(AnalyzeUrl, RedirectsAndCharsets) {
    Recorder recorder;
    const SiteRule site = siteOf(recorder);
    // The redirect itself comes back with its target header, which is found under a lower-case
    // name although the server wrote `Location`. The same address without the option ends at the
    // 200 of `/elsewhere`.
    const HttpResponse held = send(R"({"url": "/moved", "forbidRedirect": true})", site);
    EXPECT_EQ(held.statusCode, 302);
    EXPECT_EQ(held.header(u"location"), u"/elsewhere");
    EXPECT_EQ(send(R"("/moved")", site).statusCode, 200);

    // Nothing in the rule names a charset here; it comes from the response's content type.
    EXPECT_EQ(AnalyzeUrl::decodeBody(send(R"("/gbk")", site)), u"中文");
    // A forced charset wins over the header.
    EXPECT_EQ(AnalyzeUrl::decodeBody(send(R"({"url": "/gbk", "responseDecode": "latin1"})", site)),
              QString::fromLatin1("\xd6\xd0\xce\xc4"));
}

TEST(AnalyzeUrl, ScriptRequestsThroughTheHost) {
    Recorder recorder;
    // The host is shared by the whole process, so it is taken out again below, before the checks,
    // and later tests don't run with it.
    RuleHost::install(std::make_unique<ApiRuleHost>());
    const HostResponse response =
        runTask(RuleHost::current().httpRequest(siteOf(recorder), JsonText::parse(QStringLiteral("\"/gbk\""))));
    RuleHost::install(nullptr);
    EXPECT_EQ(response.body, u"中文");
    // The raw bytes are handed over unchanged beside the decoded text.
    EXPECT_EQ(response.bytes, QByteArray("\xd6\xd0\xce\xc4"));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(Headers::value(response.headers, u"content-type"), u"text/html; charset=gbk");
}

TEST(AnalyzeUrl, Addresses) {
    // Each row is an address, the host it is resolved against, and the result. An address that
    // starts with `//` takes only the scheme of the host. `c?d=1` replaces the last segment of
    // `/a/b`, giving `/a/c?d=1`. Options after a comma stay attached and unescaped, while outer
    // spaces go. Without a host a path is returned as it is.
    const std::tuple<const char*, const char*, const char*> fixes[] = {
        {"//a.com/x", "https://h.com", "https://a.com/x"},
        {"//a.com/x", "http://h.com", "http://a.com/x"},
        {" /b,{\"Referer\":\"r\"} ", "http://h.com/a/", "http://h.com/b,{\"Referer\":\"r\"}"},
        {"c?d=1", "http://h.com/a/b", "http://h.com/a/c?d=1"},
        {"ftp://f.org/x", "http://h.com", "ftp://f.org/x"},
        {"https://o.org/中", "http://h.com", "https://o.org/中"},
        {"null", "http://h.com", ""},
        {"  ", "http://h.com", ""},
        {"/x", "", "/x"},
    };
    for (const auto& [url, host, expected] : fixes)
        EXPECT_EQ(AnalyzeUrl::urlFix(QString::fromUtf8(url), QString::fromUtf8(host)), QString::fromUtf8(expected))
            << url;
    for (const char* empty : {"", "null", "''", "\"\"", "about:blank"})
        EXPECT_TRUE(AnalyzeUrl::urlIsEmpty(QString::fromUtf8(empty)));
    // A single space is not empty for this check, though `urlFix` above turns blank text into an
    // empty address.
    EXPECT_FALSE(AnalyzeUrl::urlIsEmpty(QStringLiteral(" ")));
    // The three digits are paired from the right with a zero in front, giving 0a and bc.
    EXPECT_EQ(AnalyzeUrl::urlEncode(QStringLiteral("abc")), u"%0a%bc");
}

}  // namespace

// The request examples of the rule authors' guide, as the guide shows them.
TEST(AnalyzeUrl, TheGuidesRequestExamplesHold) {
    QFile file(QStringLiteral(KORVI_RULES_DOC));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    Recorder recorder;
    const SiteRule site = siteOf(recorder);
    int examples = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines outside the fenced examples are skipped; the inner loop then moves the same index
        // to the closing fence.
        if (lines[i].trimmed() != u"```request-example") continue;
        QString rule, sent, body;
        std::vector<std::pair<QString, QString>> headers;
        for (++i; i < lines.size() && lines[i].trimmed() != u"```"; ++i) {
            // Each line splits at its first colon and space, so a value may contain more of them.
            // A line without one, even a blank line, is taken whole as the key and fails as
            // unknown.
            const qsizetype colon = lines[i].indexOf(QStringLiteral(": "));
            const QString key = lines[i].left(colon);
            const QString value = lines[i].mid(colon + 2);
            if (key == u"url") {
                rule = value;
            } else if (key == u"sent") {
                sent = value;
            } else if (key == u"body") {
                body = value;
            } else if (key == u"header") {
                // A header line is split a second time: `header: Accept: text/html` gives the name
                // Accept and the value text/html.
                const qsizetype split = value.indexOf(QStringLiteral(": "));
                headers.emplace_back(value.left(split), value.mid(split + 2));
            } else {
                ADD_FAILURE() << "unknown line " << lines[i].toStdString();
            }
        }
        ++examples;
        SCOPED_TRACE(rule.toStdString());
        // The guide writes a plain address without quotes, so it is wrapped as a JSON string; only
        // text that starts with a brace is parsed.
        const Json urlRule = rule.startsWith(u'{') ? JsonText::parse(rule) : Json(rule.toStdString());
        runTask(AnalyzeUrl::urlRuleParser(urlRule, site));
        const Seen request = recorder.seen().back();
        EXPECT_EQ(QString::fromStdString(request.method + ' ' + request.target), sent);
        // An example without a `body` line expects an empty body, since the variable starts empty.
        EXPECT_EQ(QString::fromStdString(request.body), body);
        for (const auto& [name, value] : headers)
            EXPECT_EQ(QString::fromStdString(request.header(name.toUtf8().constData())), value) << name.toStdString();
    }
    // If the guide's fences were renamed, the loop would find nothing and pass; the minimum
    // catches that.
    EXPECT_GE(examples, 5);
}
