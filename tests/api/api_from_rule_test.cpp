// Rule operations against loopback sites: the road from search to content for an HTML and a JSON site,
// paging, roads, failures shown as toasts, and operations that overlap.
#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"

#include "companion/companion_support.h"
#include "script_support.h"
#include "support/loopback_server.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A missing parameter reads the same as an empty one, which the search page below takes as page 1.
std::string param(const httplib::Request& request, const char* name) {
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

// Names the charset, so that the Chinese text in the pages is decoded as UTF-8.
void html(httplib::Response& response, const std::string& body) {
    response.set_content(body, "text/html; charset=utf-8");
}

// A small book site of HTML pages.
class HtmlSite {
public:
    HtmlSite() {
        auto& r = server.routes();
        // The title holds a line break and two spaces inside its link, to show how white space in
        // a name is treated. Only page 1 links to a next page, and that link always searches for
        // `x`, whatever the first keyword was.
        r.Get("/search", [](const httplib::Request& q, httplib::Response& a) {
            const std::string kw = param(q, "q");
            const std::string page = param(q, "p").empty() ? "1" : param(q, "p");
            std::string next = page == "1" ? "<a class='next' href='/search?q=x&p=2'>下一页</a>" : "";
            html(a, "<ul class='books'><li><a href='/book/" + page + "'>" + kw + " 第" + page +
                        "页\n  书</a><span class='author'>甲</span><img src='/c.jpg'></li></ul>" + next);
        });
        r.Get(R"(/book/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
            html(a, "<h1>书" + std::string(q.matches[1]) + "</h1><p class='desc'>简介</p><img src='/cover/" +
                        std::string(q.matches[1]) + ".jpg'><a class='toc' href='/toc/1'>目录</a>");
        });
        r.Get(R"(/toc/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
            const int page = std::stoi(q.matches[1]);
            std::string body = "<ul id='list'>";
            for (int i = 1; i <= 3; ++i) {
                // Three chapters to a page: page 1 lists 1 to 3, and page 2 starts at (2 - 1) * 3
                // + 1 = 4.
                const std::string n = std::to_string((page - 1) * 3 + i);
                body += "<li><a href='/c/" + n + "'>第" + n + "章</a></li>";
            }
            body += "</ul>";
            // The link is missing on page 2, which ends the walk.
            if (page < 2) body += "<a class='next' href='/toc/" + std::to_string(page + 1) + "'>下页</a>";
            html(a, body);
        });
        r.Get(R"(/c/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
            html(a, "<div id='content'><p>第" + std::string(q.matches[1]) + "章</p><p>正文</p></div>");
        });
        // Both roads continue on the second page, so chapters taken in order of arrival would run
        // A, B, A, B.
        r.Get("/roads/1", [](const httplib::Request&, httplib::Response& a) {
            html(a,
                 "<div class='road'><h3>A</h3><ul><li><a href='a1'>A1</a></li><li><a href='a2'>A2</a></li>"
                 "<li><a href='a3'>A3</a></li></ul></div><div class='road'><h3>B</h3><ul><li><a href='b1'>B1</a>"
                 "</li><li><a href='b2'>B2</a></li></ul></div><a class='next' href='/roads/2'>n</a>");
        });
        r.Get("/roads/2", [](const httplib::Request&, httplib::Response& a) {
            html(a,
                 "<div class='road'><h3>A</h3><ul><li><a href='a4'>A4</a></li><li><a href='a5'>A5</a></li>"
                 "</ul></div><div class='road'><h3>B</h3><ul><li><a href='b3'>B3</a></li></ul></div>");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& a) {
            // An error status with a list that can still be read, to tell a reported failure from
            // a lost result.
            a.status = 404;
            html(a, "<ul class='books'><li><a href='/book/9'>错页</a></li></ul>");
        });
        server.start();
    }

    // Returns a fresh rule on each call, so a test can change its fields without touching
    // another's. The host is the address of the running server, and `id` tells apart rules that
    // are otherwise equal.
    SiteRule rule(const char* id = "html") const {
        SiteRule site = testSite(id);
        site.host = server.url(QString());
        site.siteType = SiteType::novel;
        SearchRule search;
        search.requestUrl = QStringLiteral("/search?q=$keyWord");
        search.list = QStringLiteral("ul.books li");
        // The title is taken as HTML, not text, so the line break in the link reaches the code
        // that tidies names.
        search.title = QStringLiteral("a@html");
        search.author = QStringLiteral(".author@text");
        search.cover = QStringLiteral("img@src");
        search.detailUrl = QStringLiteral("a@href");
        search.nextUrl = QStringLiteral("a.next@href");
        site.searchRule = search;
        DetailRule detail;
        detail.title = QStringLiteral("h1@text");
        detail.desc = QStringLiteral(".desc@text");
        detail.cover = QStringLiteral("img@src");
        detail.url = QStringLiteral("a.toc@href");
        site.detailRule = detail;
        ChapterRule chapter;
        // The table of contents is reached by rewriting the work's address: `/book/1` becomes
        // `/toc/1`.
        chapter.requestUrl = QStringLiteral("@js:return result.replace(/book/, 'toc')");
        chapter.list = QStringLiteral("#list li");
        chapter.title = QStringLiteral("a@text");
        chapter.url = QStringLiteral("a@href");
        chapter.nextUrl = QStringLiteral("a.next@href");
        site.chapterRule = chapter;
        ContentRule content;
        content.content = QStringLiteral("#content p@text");
        site.contentRule = content;
        return site;
    }

    // Public, so that tests can turn the relative addresses of the results into absolute ones.
    LoopbackServer server;
};

// A small book site of JSON answers; the search is a POST whose keyword comes back as the title.
class JsonSite {
public:
    JsonSite() {
        auto& r = server.routes();
        r.Post("/api/search", [](const httplib::Request& q, httplib::Response& a) {
            // The body must be valid JSON with a `kw` key. A keyword that broke the quoting would
            // fail here instead of coming back as a title.
            const auto body = nlohmann::json::parse(q.body);
            // `data` is a list with one object, which the rule walks with `$.data[*]`; the two
            // authors form a list of their own.
            nlohmann::json answer = {{"data", {{{"name", body.at("kw")}, {"id", 7}, {"authors", {"甲", "乙"}}}}}};
            answer["method"] = body.contains("method") ? "added" : "none";
            a.set_content(answer.dump(), "application/json");
        });
        r.Get("/api/book/7", [](const httplib::Request&, httplib::Response& a) {
            a.set_content(R"({"title":"七","intro":"介绍"})", "application/json");
        });
        r.Get("/api/toc/7", [](const httplib::Request&, httplib::Response& a) {
            a.set_content(R"({"list":[{"t":"一","u":"/api/c/1"},{"t":"二","u":"/api/c/2"}]})", "application/json");
        });
        // The number from the path goes into the first paragraph, so `/api/c/2` answers 段2 and 尾,
        // and the test can tell which chapter was asked for.
        r.Get(R"(/api/c/(\d+))", [](const httplib::Request& q, httplib::Response& a) {
            a.set_content(R"({"paras":["段)" + std::string(q.matches[1]) + R"(","尾"]})", "application/json");
        });
        server.start();
    }

    SiteRule rule() const {
        SiteRule site = testSite("json");
        site.host = server.url(QString());
        SearchRule search;
        // The keyword lands inside a quoted string of a JSON object, the place where a quote of
        // its own could end the string early.
        search.requestUrl = QStringLiteral(R"({"url": "/api/search", "method": "POST", "body": {"kw": "$keyWord"}})");
        search.list = QStringLiteral("$.data[*]");
        search.title = QStringLiteral("$.name");
        search.author = QStringLiteral("$.authors");
        // The braces are filled from the matched item: an id of 7 gives `/api/book/7`.
        search.detailUrl = QStringLiteral("@json:/api/book/{$.id}");
        site.searchRule = search;
        DetailRule detail;
        detail.title = QStringLiteral("$.title");
        detail.desc = QStringLiteral("$.intro");
        // The script returns an absolute address, unlike the other addresses of this site, so the
        // next step can use it unchanged.
        detail.url = QStringLiteral("@js:return config.host + '/api/toc/7'");
        site.detailRule = detail;
        ChapterRule chapter;
        // This rule has no `requestUrl`, so the page of chapters is fetched from the address of
        // the work passed in.
        chapter.list = QStringLiteral("$.list[*]");
        chapter.title = QStringLiteral("$.t");
        chapter.url = QStringLiteral("$.u");
        site.chapterRule = chapter;
        ContentRule content;
        content.content = QStringLiteral("$.paras[*]");
        site.contentRule = content;
        return site;
    }

    LoopbackServer server;
};

// The tests run scripts and overlapping requests on a companion that is prepared once for all of
// them.
class RuleOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }
    // Engines end with the test, while the event loop still runs their threads' goodbyes.
    void TearDown() override { JsEnginePool::instance().closeAll(); }
};

std::vector<QString> names(const std::vector<ChapterItem>& chapters) {
    std::vector<QString> out;
    // A chapter without a name stays in the list as empty text, so a comparison still notices it.
    for (const auto& chapter : chapters) out.push_back(chapter.name.value_or(QString()));
    return out;
}

// Follows one work through the four operations, each fed with the result of an earlier one as an
// app would do it.
TEST_F(RuleOperations, HtmlSiteFromSearchToContent) {
    HtmlSite site;
    const APIFromRule api(site.rule());
    const WorksResult found = runTask(api.search(QStringLiteral("剑"), 1));
    ASSERT_EQ(found.data->size(), 1u);
    const SearchItem& work = found.data->front();
    // The line break and the indentation inside the link have become one ideographic space.
    EXPECT_EQ(work.name, u"剑 第1页\u3000书");
    EXPECT_EQ(work.author, QStringList{u"甲"_qs});
    // The cover comes back absolute, while the work's own address below stays as the page wrote
    // it.
    EXPECT_EQ(work.cover, site.server.url(QStringLiteral("/c.jpg")));
    EXPECT_EQ(work.url, u"/book/1");
    EXPECT_EQ(work.siteId, u"html");
    EXPECT_TRUE(work.searchUrl->contains(u"/search?q="));
    // The request and the response are kept as JSON text, so they are parsed before their fields
    // are read.
    const Json request = JsonText::parse(*found.request);
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(JsonText::parse(*found.response)["statusCode"], 200);

    // The search gave `/book/1`; the later steps get a copy of the work with the host in front.
    SearchItem absolute = work;
    absolute.url = site.server.url(*work.url);
    const DetailResult detail = runTask(api.detail(absolute.toJsonParse()));
    EXPECT_EQ(detail.data->title, u"书1");
    EXPECT_EQ(detail.data->desc, u"简介");
    EXPECT_EQ(detail.data->cover, site.server.url(QStringLiteral("/cover/1.jpg")));
    EXPECT_EQ(detail.data->detailUrl, u"/toc/1");

    const ChaptersResult chapters = runTask(api.chapter(absolute.toJsonParse()));
    // All six chapters come from one call, which followed the link from the first page of contents
    // to the second.
    EXPECT_EQ(names(*chapters.data),
              (std::vector<QString>{u"第1章"_qs, u"第2章"_qs, u"第3章"_qs, u"第4章"_qs, u"第5章"_qs, u"第6章"_qs}));
    // The address of the last page read, not of the first.
    EXPECT_EQ(chapters.lastPageUrl, site.server.url(QStringLiteral("/toc/2")));
    // With 1 as the second argument, only the three chapters of the first page come back.
    EXPECT_EQ(runTask(api.chapter(absolute.toJsonParse(), 1)).data->size(), 3u);

    // Index 4 is the fifth chapter, which is on the second page, so its address comes from a
    // followed link.
    ChapterItem chapter = (*chapters.data)[4];
    chapter.url = site.server.url(*chapter.url);
    const ContentResult content = runTask(api.content(chapter.toJson(false)));
    EXPECT_EQ(*content.data, (QStringList{u"第5章"_qs, u"正文"_qs}));
}

TEST_F(RuleOperations, JsonSiteWithAQuoteInTheKeyword) {
    JsonSite site;
    const APIFromRule api(site.rule());
    // The quote neither breaks the option object nor adds an option of its own.
    const QString keyword = QStringLiteral(R"(a", "method": "PUT)");
    const WorksResult found = runTask(api.search(keyword, 1));
    ASSERT_EQ(found.data->size(), 1u);
    // The server echoes the keyword it parsed, so equality proves that the quote survived the way
    // there and back.
    EXPECT_EQ(found.data->front().name, keyword);
    EXPECT_EQ(found.data->front().author, (QStringList{u"甲"_qs, u"乙"_qs}));
    // The keyword contains the text of a `method` option, yet the request still went out as the
    // rule's POST.
    EXPECT_EQ(JsonText::parse(*found.request)["method"], "POST");

    SearchItem work = found.data->front();
    work.url = site.server.url(*work.url);
    const DetailResult detail = runTask(api.detail(work.toJsonParse()));
    EXPECT_EQ(detail.data->title, u"七");
    // The value is used as the next address below, so the test stops here if it is missing.
    ASSERT_TRUE(detail.data->detailUrl);

    SearchItem toc = work;
    // The chapters are asked for with the address that the detail step found, in place of the
    // book's own.
    toc.url = detail.data->detailUrl;
    const ChaptersResult chapters = runTask(api.chapter(toc.toJsonParse()));
    ASSERT_EQ(chapters.data->size(), 2u);
    ChapterItem second = (*chapters.data)[1];
    EXPECT_EQ(second.name, u"二");
    second.url = site.server.url(*second.url);
    EXPECT_EQ(*runTask(api.content(second.toJson(false))).data, (QStringList{u"段2"_qs, u"尾"_qs}));
}

TEST_F(RuleOperations, PagingIsKeptPerRule) {
    HtmlSite site;
    // Both rules have the same host and selectors and differ only in their id, so any difference
    // in paging comes from that.
    const APIFromRule one(site.rule("one"));
    const APIFromRule two(site.rule("two"));
    runTask(one.search(QStringLiteral("x"), 1));
    // Page 2 of a rule whose first page never ran asks nothing.
    EXPECT_TRUE(runTask(two.search(QStringLiteral("x"), 2)).data->empty());
    // The address that page 1 stored is still there, although the other rule searched in between;
    // `/book/2` shows that it was the one asked.
    EXPECT_EQ(runTask(one.search(QStringLiteral("x"), 2)).data->front().url, u"/book/2");
    // Page 2 stored no next address: page 3 is empty without a request.
    const WorksResult third = runTask(one.search(QStringLiteral("x"), 3));
    EXPECT_TRUE(third.data->empty());
    // An absent request tells a page that was never asked for from one that was fetched and had no
    // works.
    EXPECT_FALSE(third.request);
}

TEST_F(RuleOperations, RoadsStayTogetherAcrossPages) {
    HtmlSite site;
    SiteRule rule = site.rule();
    // A fixed address needs nothing from the work, so the query below can be an empty object.
    rule.chapterRule->requestUrl = QStringLiteral("/roads/1");
    // `roads` picks the containers, and the name and the list are then read inside each one.
    rule.chapterRule->roads = QStringLiteral("div.road");
    rule.chapterRule->roadName = QStringLiteral("h3@text");
    rule.chapterRule->list = QStringLiteral("li");
    const ChaptersResult result = runTask(APIFromRule(rule).chapter(Json::object()));
    // The chapters of page 2 join their road instead of going to the end: A4 and A5 come before
    // B1.
    EXPECT_EQ(names(*result.data),
              (std::vector<QString>{u"A1"_qs, u"A2"_qs, u"A3"_qs, u"A4"_qs, u"A5"_qs, u"B1"_qs, u"B2"_qs, u"B3"_qs}));
    for (const ChapterItem& chapter : *result.data) {
        // The index follows the road, not the page: A is 0 and B is 1, also for the chapters found
        // on the second page.
        EXPECT_EQ(chapter.roadIndex, chapter.roadName == u"A" ? 0 : 1);
        EXPECT_EQ(chapter.maxRoadCount, 2);
    }
}

TEST_F(RuleOperations, ScriptsAloneAndErrorStatuses) {
    HtmlSite site;
    SiteRule rule = site.rule();
    // With no page to fetch, the list comes from the script alone, and the fields are then read
    // from the objects it returns.
    rule.chapterRule->requestUrl = QStringLiteral("null");
    rule.chapterRule->list = QStringLiteral("@js:return [{t: 'x', u: 'y'}]");
    rule.chapterRule->title = QStringLiteral("$.t");
    rule.chapterRule->url = QStringLiteral("$.u");
    // The link selector of the base rule has no page to work on here.
    rule.chapterRule->nextUrl.reset();
    const ChaptersResult chapters = runTask(APIFromRule(rule).chapter(Json::object()));
    EXPECT_EQ(names(*chapters.data), std::vector<QString>{u"x"_qs});
    // A request is still recorded, with an empty address.
    EXPECT_EQ(JsonText::parse(*chapters.request)["url"], "");

    rule.searchRule->requestUrl = QStringLiteral("/missing");
    // Made before the search, so that it is there when the message is shown.
    const ToastSpy toasts;
    const WorksResult found = runTask(APIFromRule(rule).search(QStringLiteral("x"), 1));
    // The page of a 404 is still read and its work returned; the status only adds the message
    // checked next.
    EXPECT_EQ(found.data->front().name, u"错页");
    EXPECT_EQ(toasts.messages, QStringList{u"未找到: 服务器找不到请求的资源。"_qs});

    // A page address is never run as a script.
    rule.chapterRule->requestUrl.reset();
    Json query = Json::object();
    // Without a `requestUrl` the address comes from the query. If it were run, the script would
    // throw, and its text would show up in the error.
    query["detailUrl"] = "@js:throw new Error('ran')";
    EXPECT_EQ(failure([&] { runTask(APIFromRule(rule).chapter(query)); }).find("ran"), std::string::npos);
}

// A rule author's mistake names the field it is in, as the debug log does, and says what is wrong there.
TEST_F(RuleOperations, AFailingFieldIsNamedInItsError) {
    HtmlSite site;
    // Each case makes one mistake in a rule and gives the beginning of the error it should cause.
    const struct {
        std::function<void(SiteRule&)> change;
        const char* starts;
    } cases[] = {
        {[](SiteRule& rule) {
             // The comma before the closing brace makes this invalid JSON. The expected text stops
             // just before the position, which is left open.
             rule.searchRule->requestUrl = QStringLiteral("{\"url\": \"/s\", \"method\": \"POST\",}");
         },
         "[searchRule.requestUrl]请求信息不是有效的 JSON（第 "},
        {[](SiteRule& rule) { rule.searchRule->requestUrl = QStringLiteral("@js:throw new Error('坏地址')"); },
         "[searchRule.requestUrl]"},
        {[](SiteRule& rule) { rule.searchRule->list = QStringLiteral("@js:throw new Error('坏列表')"); },
         "[searchRule.list]"},
    };
    for (const auto& c : cases) {
        // Starts from a fresh rule each time, so the mistakes don't add up.
        SiteRule rule = site.rule();
        c.change(rule);
        const std::string error = failure([&] { runTask(APIFromRule(rule).search(QStringLiteral("x"), 1)); });
        // A reverse search limited to position 0 finds the text only at the very start, so 0 means
        // that the error begins with it.
        EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
    }
    SiteRule rule = site.rule();
    rule.chapterRule->list = QStringLiteral("@js:throw new Error('坏目录')");
    Json query = Json::object();
    // An address of this site is needed, so that the page loads and the list script is what fails.
    query["detailUrl"] = site.server.url(QStringLiteral("/book/7")).toStdString();
    const std::string error = failure([&] { runTask(APIFromRule(rule).chapter(query)); });
    EXPECT_EQ(error.rfind("[chapterRule.list]", 0), 0u) << error;
    // The script's own message is kept after the name of the field.
    EXPECT_NE(error.find("坏目录"), std::string::npos);
}

// Creates all searches before it awaits the first, so that they can overlap; awaiting each one
// inside the first loop would run them one after another. The rules are taken by value, because a
// coroutine can outlive the arguments of its caller.
Task<std::vector<WorksResult>> searchAll(std::vector<SiteRule> rules) {
    std::vector<Task<WorksResult>> tasks;
    for (size_t i = 0; i < rules.size(); ++i)
        tasks.push_back(APIFromRule(rules[i]).search(QStringLiteral("k%1").arg(i), 1));
    std::vector<WorksResult> results;
    // Awaited in the order of the rules, so result `i` belongs to rule `i`, whichever finished
    // first.
    for (auto& task : tasks) results.push_back(co_await std::move(task));
    co_return results;
}

// The same pattern for one rule with many queries, where the id can't tell the operations apart.
Task<std::vector<ContentResult>> contentAll(SiteRule rule, std::vector<Json> queries) {
    std::vector<Task<ContentResult>> tasks;
    for (const Json& query : queries) tasks.push_back(APIFromRule(rule).content(query));
    std::vector<ContentResult> results;
    for (auto& task : tasks) results.push_back(co_await std::move(task));
    co_return results;
}

TEST_F(RuleOperations, OverlappingOperationsKeepTheirOwnResults) {
    HtmlSite site;
    std::vector<SiteRule> rules;
    for (int i = 0; i < 10; ++i) {
        SiteRule rule = site.rule(QStringLiteral("r%1").arg(i).toUtf8().constData());
        // The script gives way once before it reads the keyword. If the operations shared their
        // parameters, another search's keyword could be in place by then.
        rule.searchRule->title = QStringLiteral("@js:await tools.sleep(0); return params.keyWord");
        rules.push_back(rule);
    }
    const auto found = runTask(searchAll(rules));
    // The keywords are k0 to k9, so a mixed-up result shows in its title.
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].data->front().name, QStringLiteral("k%1").arg(i));

    SiteRule rule = site.rule();
    // The address is read before the pause and the page after it, so the joined text is right only
    // if both still belong to the same query.
    rule.contentRule->content = QStringLiteral(
        "@js:const url = params.queryInfo.url; await tools.sleep(0); return url + '|' + result.match(/第\\d+章/)[0]");
    std::vector<Json> queries;
    for (int i = 1; i <= 5; ++i) {
        ChapterItem chapter;
        chapter.url = site.server.url(QStringLiteral("/c/%1").arg(i));
        queries.push_back(chapter.toJson(false));
    }
    const auto contents = runTask(contentAll(rule, queries));
    // The third query, for example, must give its own address ending in `/c/3`, followed by
    // `|第3章`.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(contents[size_t(i - 1)].data->front(),
                  site.server.url(QStringLiteral("/c/%1").arg(i)) + QStringLiteral("|第%1章").arg(i));
}

}  // namespace

// A feed's titles are HTML: an Atom title of type "html" (and any RSS title) names its article by its text.
TEST_F(RuleOperations, AFeedsArticlesAreNamedByTheTextOfTheirTitles) {
    LoopbackServer server;
    server.routes().Get("/feed", [](const httplib::Request&, httplib::Response& a) {
        // The first title is escaped twice. Reading the XML leaves `<b>甲</b> &amp; 乙
        // &ldquo;丙&rdquo;`, and reading that as HTML gives 甲 & 乙 “丙”. The second title becomes `a
        // < b` after the first step, and its lone sign must not be taken for the start of a tag.
        a.set_content(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
            "<entry><title type=\"html\">&lt;b&gt;甲&lt;/b&gt; &amp;amp; 乙 &amp;ldquo;丙&amp;rdquo;</title>"
            "<link href=\"/a\"/></entry><entry><title>a &lt; b</title><link href=\"/b\"/></entry></feed>",
            "application/atom+xml");
    });
    server.start();
    SiteRule site = testSite("feed");
    site.host = server.url(QString());
    // The rest of the rule is ordinary; this type is what marks the site as a feed.
    site.siteType = SiteType::rss;
    ChapterRule chapter;
    chapter.list = QStringLiteral("entry");
    chapter.title = QStringLiteral("title@text");
    chapter.url = QStringLiteral("link@href");
    site.chapterRule = chapter;
    SearchItem work;
    // The chapter rule has no `requestUrl`, so the feed is fetched from this address.
    work.url = server.url(QStringLiteral("/feed"));
    const ChaptersResult chapters = runTask(APIFromRule(site).chapter(work.toJsonParse()));
    ASSERT_TRUE(chapters.data);
    // Neither tags nor entities are left in the names, and the text after the `<` is not lost.
    EXPECT_EQ(names(*chapters.data), (std::vector<QString>{u"甲 & 乙 “丙”"_qs, u"a < b"_qs}));
}
