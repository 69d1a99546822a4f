// The sample site's rules through the real engine: every rule from search to content, the GBK book,
// chapter paging, roads, filters, the login-only shelf, the enciphered covers, and rules that run at once.
#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"
#include "http/cookie.h"
#include "http/cookie_jar.h"
#include "http/http_client.h"
#include "http/http_settings.h"
#include "utils/stable_sort.h"

#include "library.h"
#include "pictures.h"
#include "sample_site_suite.h"
#include "script_support.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QUrlQuery>

namespace {

// Makes an absolute address on the running sample site from a path.
QString siteUrl(const QString& path) { return SampleSiteSuite::site->url(path); }

// Base of the tests that take a rule from the running site by its id and drive it through
// APIFromRule.
class SampleRules : public SampleSiteSuite {
protected:
    // Closes the pooled engines after each test, so that script state does not pass from one test
    // to the next.
    void TearDown() override { JsEnginePool::instance().closeAll(); }

    static SiteRule rule(const char* siteId) {
        const QByteArray text = site->rule(QString::fromUtf8(siteId));
        // A fatal assertion cannot stand in a function that returns a value, so a missing rule is
        // recorded here and the code goes on.
        EXPECT_FALSE(text.isEmpty()) << siteId;
        // The view refers to the bytes of text, which therefore has a name and lives until the
        // parse is done.
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(text)));
    }
};

// Book ids count from 1 and the vector from 0, so book(2) is books[1]. An id of 0 becomes a huge
// index, and at() throws.
const Sample::Book& book(int id) { return Sample::library().books.at(size_t(id - 1)); }

// What each rule should give for one work, from the site's own library.
struct Road {
    const char* siteId;
    // Can differ from the title that is found: the feed is searched by "札记" and gives "示例书屋札记".
    QString keyword;
    QString title;  // of the first result and of its detail
    // Empty for a work that shows no author; the search result's list of authors is joined before
    // the two are compared.
    QString author;
    // Counts the entries of all roads together: a video with 3 episodes on two roads has 6.
    size_t chapters;
    QString firstChapter;
    // A function, because content differs by kind: paragraphs, picture paths, one media address or
    // one article.
    std::function<void(const QStringList&)> checkContent;  // the first chapter's content
};

// The references point into the sample library and not at locals of this function, so the checks
// that capture them can still run after it has returned.
std::vector<Road> roads() {
    const Sample::Book& gbkBook = book(2);
    const Sample::Comic& comic = Sample::library().comics.front();
    const Sample::Show& show = Sample::library().audio.front();
    const Sample::Show& video = Sample::library().videos.front();
    const Sample::Article& article = Sample::library().articles.front();
    // Makes a check for the first chapter of one book. The id is captured by value, since the
    // parameter is gone by the time the check runs.
    const auto paragraphsOf = [](int id) {
        return [id](const QStringList& content) { EXPECT_EQ(content, Sample::chapterParagraphs(id, 1)); };
    };
    return {
        // The second book's chapters are served in GBK.
        {"sample-novel", gbkBook.title, gbkBook.title, gbkBook.author, size_t(gbkBook.chapters),
         Sample::chapterTitle(2, 1), paragraphsOf(2)},
        {"sample-novel-api", gbkBook.title, gbkBook.title, gbkBook.author, size_t(gbkBook.chapters),
         Sample::chapterTitle(2, 1), paragraphsOf(2)},
        {"sample-comic", comic.title, comic.title, comic.author, size_t(comic.chapters), QStringLiteral("第1话"),
         [&comic](const QStringList& content) {
             // A failed ASSERT leaves this function alone; the loop over the rules goes on to its
             // next one.
             ASSERT_EQ(content.size(), comic.pagesPerChapter);
             // The page address is expected as a path without a host, unlike the audio and video
             // addresses below, which are absolute.
             EXPECT_EQ(content.front(), QStringLiteral("/img/comic/%1/1/1.png").arg(comic.id));
         }},
        {"sample-audio", show.title, show.title, show.host, size_t(show.episodes), Sample::episodeTitle(1),
         [](const QStringList& content) {
             EXPECT_EQ(content, QStringList{siteUrl(QStringLiteral("/media/audio.mp3?e=1"))});
         }},
        // Two roads of the same episodes.
        {"sample-video", video.title, video.title, QString(), size_t(2 * video.episodes), Sample::episodeTitle(1),
         [](const QStringList& content) {
             EXPECT_EQ(content, QStringList{siteUrl(QStringLiteral("/media/video.mp4"))});
         }},
        {"sample-feed", QStringLiteral("札记"), QStringLiteral("示例书屋札记"), QString(),
         Sample::library().articles.size(), article.title,
         [&article](const QStringList& content) {
             ASSERT_EQ(content.size(), 1);
             EXPECT_TRUE(content.front().startsWith(QStringLiteral("<article><h1>") + article.title));
         }},
    };
}

// Each stage is fed from the one before, as in use: the first work found becomes the query for
// detail and chapters, and the first chapter becomes the query for content.
TEST_F(SampleRules, EveryRuleGoesFromSearchToContent) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.siteId);
        const APIFromRule api(rule(road.siteId));
        const WorksResult found = runTask(api.search(road.keyword, 1));
        ASSERT_TRUE(found.data && !found.data->empty());
        // Refers into found, which must stay alive as long as work is used.
        const SearchItem& work = found.data->front();
        EXPECT_EQ(work.name, road.title);
        // A missing author list counts as an empty one, so it matches a road whose author is
        // empty.
        EXPECT_EQ(work.author.value_or(QStringList()).join(QString()), road.author);

        const Json query = work.toJsonParse();
        const DetailResult detail = runTask(api.detail(query));
        // Detail data may be absent; the title is compared where there is some.
        if (detail.data) EXPECT_EQ(detail.data->title, road.title);

        const ChaptersResult chapters = runTask(api.chapter(query));
        ASSERT_TRUE(chapters.data);
        ASSERT_EQ(chapters.data->size(), road.chapters);
        const ChapterItem& first = chapters.data->front();
        EXPECT_EQ(first.name, road.firstChapter);

        const ContentResult content = runTask(api.content(first.toJson(false)));
        ASSERT_TRUE(content.data);
        road.checkContent(*content.data);
    }
}

TEST_F(SampleRules, LongChapterListsFollowTheirPagesAndRoadsKeepTheirNames) {
    const APIFromRule novel(rule("sample-novel"));
    SearchItem work;
    // A work made by hand with nothing but its address: the chapter list can be read without a
    // search before it.
    work.url = QStringLiteral("/novel/book/1");
    const ChaptersResult chapters = runTask(novel.chapter(work.toJsonParse()));
    ASSERT_EQ(chapters.data->size(), size_t(book(1).chapters));
    EXPECT_EQ(chapters.data->back().name, Sample::chapterTitle(1, book(1).chapters));
    // The last page read is the fifth, which shows that the paging was followed to its end and not
    // stopped after the first page.
    EXPECT_EQ(chapters.lastPageUrl, siteUrl(QStringLiteral("/novel/book/1/chapters?page=5")));

    const APIFromRule video(rule("sample-video"));
    work.url = QStringLiteral("/video/2");
    const ChaptersResult episodes = runTask(video.chapter(work.toJsonParse()));
    // Index 1 is the second video, the one behind "/video/2".
    const int count = Sample::library().videos.at(1).episodes;
    ASSERT_EQ(episodes.data->size(), size_t(2 * count));
    // The first road's episodes come before the second's. With 3 episodes, 0 to 2 belong to the
    // first road and 3 opens the second.
    const ChapterItem& secondRoad = episodes.data->at(size_t(count));
    EXPECT_EQ(secondRoad.roadName, QStringLiteral("线路二"));
    // Roads count from 0, so the second has index 1.
    EXPECT_EQ(secondRoad.roadIndex, 1);
    EXPECT_EQ(secondRoad.url, QStringLiteral("/video/2/play/1/1"));
    const ContentResult stream = runTask(video.content(secondRoad.toJson(false)));
    EXPECT_EQ(stream.data->front(), siteUrl(QStringLiteral("/media/hls/index.m3u8")));
}

TEST_F(SampleRules, CategoryFiltersChooseGenreSortAndPage) {
    const SiteRule novel = rule("sample-novel");
    // Refers into novel, which must therefore outlive every use of tab.
    const DiscoverRule& tab = novel.discoverRules->front();
    const APIFromRule api(novel);
    // Gives the names on one page of the category under the chosen filters. A result without data
    // becomes an empty list and fails in the comparison that follows.
    const auto titles = [&](SelectedFilters filters, int page) {
        const WorksResult found = runTask(api.discover({std::move(filters), 0}, *tab.searchRule, page));
        QStringList names;
        for (const SearchItem& work : found.data.value_or(std::vector<SearchItem>())) names << *work.name;
        return names;
    };
    QStringList wuxiaNewest;
    std::vector<const Sample::Book*> wuxia;
    for (const auto& entry : Sample::library().books)
        if (entry.genre == u"wuxia") wuxia.push_back(&entry);
    // Newest first; a stable sort leaves books updated on the same day in library order, so the
    // expected list has one fixed order even with equal days.
    stableSort(wuxia, [](auto* a, auto* b) { return a->updatedDay > b->updatedDay; });
    for (const auto* entry : wuxia) wuxiaNewest << entry->title;

    const QStringList first = titles(
        {{QStringLiteral("genre"), QStringLiteral("wuxia")}, {QStringLiteral("sort"), QStringLiteral("new")}}, 1);
    // A page holds up to 12 works; mid gives fewer if the genre has fewer.
    EXPECT_EQ(first, wuxiaNewest.mid(0, 12));
    // Tags come apart by the rule's script.
    const WorksResult page = runTask(api.discover({}, *tab.searchRule, 1));
    EXPECT_EQ(page.data->front().tags, book(1).tags);
    const QStringList all = titles({}, 2);
    // The second page holds what is left after the first 12, up to 12 more: a library of 20 books
    // would give 8.
    EXPECT_EQ(all.size(), std::min<int>(12, int(Sample::library().books.size()) - 12));
    // Without filters the works come in library order, so page two opens with book 13.
    EXPECT_EQ(all.front(), book(13).title);
}

TEST_F(SampleRules, TheShelfOpensAfterLoggingIn) {
    ScratchFolders folders;
    runTask(HttpClient::initcacheStore());
    SiteRule novel = rule("sample-novel");
    // A copy, so that changing the headers of novel later does not touch it.
    const SearchRule shelf = *novel.discoverRules->at(1).searchRule;
    // Before logging in, a result without data and an empty list both count as an empty shelf.
    EXPECT_TRUE(runTask(APIFromRule(novel).discover({}, shelf, 1)).data.value_or(std::vector<SearchItem>()).empty());

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("user"), QString::fromUtf8(SampleSite::user));
    form.addQueryItem(QStringLiteral("pass"), QString::fromUtf8(SampleSite::password));
    // Sends the form as a URL-encoded body and names that type in the header, since the body
    // itself is a plain string.
    const HttpResponse login = runTask(
        HttpClient::post(siteUrl(QStringLiteral("/login")), HttpBody(form.toString()), 0, std::nullopt, false,
                         {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}},
                         std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(login.statusCode, 200);
    // Rule requests carry only their own headers: logging in hands the site's cookies to the rule.
    QStringList cookies;
    for (const MyCookie& cookie : HttpClient::cookieJar()->load(QUrl(siteUrl(QStringLiteral("/")))))
        cookies << cookie.name + u'=' + cookie.value;
    // Exactly one cookie is expected; another one would also end up in the header built below.
    ASSERT_EQ(cookies, QStringList{QStringLiteral("sample_session=signed-in")});
    // The jar now holds the session, yet the shelf stays empty, which shows that a rule's requests
    // do not take cookies from it.
    EXPECT_TRUE(runTask(APIFromRule(novel).discover({}, shelf, 1)).data.value_or(std::vector<SearchItem>()).empty());
    // The headers of a rule are a JSON object kept as text, here
    // {"cookie":"sample_session=signed-in"}. A new APIFromRule is then built from the changed
    // rule.
    novel.httpHeaders = QString::fromStdString(Json{{"cookie", cookies.join(u"; ").toStdString()}}.dump());

    const WorksResult found = runTask(APIFromRule(novel).discover({}, shelf, 1));
    ASSERT_TRUE(found.data && !found.data->empty());
    EXPECT_EQ(found.data->front().name, book(5).title);
    runTask(HttpClient::clearCacheStore());
}

TEST_F(SampleRules, ComicCoversAreDecipheredByTheRuleScript) {
    const SiteRule comic = rule("sample-comic");
    const HttpResponse cover =
        runTask(HttpClient::get(siteUrl(QStringLiteral("/img/comic-cover/2.png")), {}, std::nullopt));
    ASSERT_EQ(cover.statusCode, 200);
    // The served bytes must not already begin like a PNG, or a script that did nothing could seem
    // to decipher them.
    ASSERT_NE(cover.body.left(4), QByteArray("\x89PNG"));
    const JsSession session = JsEnginePool::instance().getEngine(comic);
    // Passes a picture through the rule's script. The bytes go in as Base64, whose alphabet has no
    // quote to end the literal early, and the address goes in as a JSON string, which is also a
    // valid script literal.
    const auto decode = [&](const QByteArray& bytes, const QString& address) {
        const QString call =
            QStringLiteral("__decodeImage({b64: '%1', type: 'list', url: %2})")
                .arg(QString::fromLatin1(bytes.toBase64()), QString::fromStdString(Json(address.toStdString()).dump()));
        QByteArray out;
        // The script answers with one number for each byte; the cast takes 137 back to the byte
        // 0x89.
        for (const Json& byte : runTask(session.evaluate(call, false))) out.append(char(byte.get<int>()));
        return out;
    };
    // The result must equal the library's own picture byte for byte, not merely look like a PNG.
    EXPECT_EQ(decode(cover.body, siteUrl(QStringLiteral("/img/comic-cover/2.png"))),
              QByteArray::fromStdString(SamplePictures::cover(QStringLiteral("comic"), 2)));
    // Pages of a chapter are not enciphered and pass unchanged.
    const QByteArray page = QByteArray::fromStdString(SamplePictures::comicPage(2, 1, 1));
    EXPECT_EQ(decode(page, siteUrl(QStringLiteral("/img/comic/2/1/1.png"))), page);
}

// Makes all the searches before it awaits the first one. Rules and keywords are taken by value,
// because a coroutine can outlive its caller's temporaries.
Task<std::vector<WorksResult>> searchEach(std::vector<SiteRule> rules, QStringList keywords) {
    std::vector<Task<WorksResult>> tasks;
    // Each APIFromRule is a temporary that is gone before its task is awaited, so search has to
    // keep what it needs by itself.
    for (size_t i = 0; i < rules.size(); ++i) tasks.push_back(APIFromRule(rules[i]).search(keywords[qsizetype(i)], 1));
    std::vector<WorksResult> results;
    // Awaited in the order they were made, so result i belongs to rule i whichever search ends
    // first.
    for (auto& task : tasks) results.push_back(co_await std::move(task));
    co_return results;
}

// The same pattern for one rule and many chapters, with the results in chapter order.
Task<std::vector<ContentResult>> contentEach(SiteRule rule, std::vector<ChapterItem> chapters) {
    std::vector<Task<ContentResult>> tasks;
    for (const ChapterItem& chapter : chapters) tasks.push_back(APIFromRule(rule).content(chapter.toJson(false)));
    std::vector<ContentResult> results;
    for (auto& task : tasks) results.push_back(co_await std::move(task));
    co_return results;
}

TEST_F(SampleRules, RulesAndChaptersThatRunAtOnceKeepTheirOwnResults) {
    std::vector<SiteRule> rules;
    QStringList keywords;
    for (const Road& road : roads()) {
        rules.push_back(rule(road.siteId));
        keywords << road.keyword;
    }
    // The novel rules twice more, for other books, so that one rule runs several searches at once.
    for (int id : {3, 4}) {
        rules.push_back(rule("sample-novel"));
        keywords << book(id).title;
        rules.push_back(rule("sample-novel-api"));
        keywords << book(id).title;
    }
    const auto found = runTask(searchEach(rules, keywords));
    for (size_t i = 0; i < found.size(); ++i) {
        ASSERT_TRUE(found[i].data && !found[i].data->empty()) << i;
        // The entries taken from roads() are checked by title, since the feed's keyword is not its
        // title. The added ones were searched by title, so there the keyword is the expected name.
        EXPECT_EQ(found[i].data->front().name, i < roads().size() ? roads()[i].title : keywords[qsizetype(i)]);
    }

    std::vector<ChapterItem> chapters;
    // Five chapters of book 3, known by their addresses alone.
    for (int n = 1; n <= 5; ++n) {
        ChapterItem chapter;
        chapter.url = QStringLiteral("/novel/book/3/%1.html").arg(n);
        chapters.push_back(chapter);
    }
    const auto contents = runTask(contentEach(rule("sample-novel"), chapters));
    // Chapter n stands at index n - 1. Had two runs mixed their results, a chapter would show the
    // paragraphs of another.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(*contents[size_t(n - 1)].data, Sample::chapterParagraphs(3, n)) << n;
}

}  // namespace
