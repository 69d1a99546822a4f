// The content loader on a scratch library and a loopback site: cache freshness, local books, missing rules,
// preloading of the next chapters.
#include "api/content_manage.h"
#include "api/script/js_engine_pool.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "utils/clock.h"

#include "companion/companion_support.h"
#include "script_support.h"
#include "support/loopback_server.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QTest>
#include <atomic>

namespace {

constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;

class ContentLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    void SetUp() override {
        DataBaseUtils::setDatabase(Store::Database::open(
            folders.root(), QStringLiteral("korviDB"),
            {Store::Database::registrar<CacheDataItem>(), Store::Database::registrar<SiteRule>()}));
        server.routes().Get(R"(/c/(\d+))", [this](const httplib::Request& q, httplib::Response& a) {
            ++requests;
            a.set_content("<p>第" + std::string(q.matches[1]) + "章</p>", "text/html");
        });
        server.start();
        SiteRule site = testSite("books");
        site.host = server.url(QString());
        ContentRule content;
        content.content = QStringLiteral("p@text");
        site.contentRule = content;
        runTask(SiteRuleManage::update(site));
        ContentManage::setPreloadDelay(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        JsEnginePool::instance().closeAll();
        server.stop();
        DataBaseUtils::setDatabase(nullptr);
        ContentManage::setPreloadDelay(std::chrono::milliseconds(2000));
    }

    SearchItem work(std::int64_t index, const char* siteId = "books") const {
        SearchItem item;
        item.siteId = QString::fromUtf8(siteId);
        item.url = QStringLiteral("/book");
        std::vector<ChapterItem> chapters;
        for (int i = 0; i < 10; ++i) {
            ChapterItem chapter;
            chapter.name = QStringLiteral("%1").arg(i);
            chapter.url = QStringLiteral("/c/%1").arg(i);
            chapters.push_back(chapter);
        }
        item.chapters = ChapterList(std::move(chapters));
        item.durChapterIndex = index;
        return SearchItem::create(std::move(item));
    }

    void store(const SearchItem& item, std::int64_t index, std::int64_t ageMs, const char* content) {
        CacheDataItem entry;
        entry.siteId = *item.siteId;
        entry.searchUrl = *item.url;
        entry.chapterIndex = index;
        entry.time = Clock::nowMs() - ageMs;
        entry.content = QString::fromUtf8(content);
        runTask(CacheDataItemManage::update(entry));
    }

    std::optional<CacheDataItem> cached(const SearchItem& item, std::int64_t index) const {
        return CacheDataItemManage::getSync(CacheDataItem::idOf(*item.siteId, *item.url, index));
    }

    ScratchFolders folders;
    LoopbackServer server;
    std::atomic<int> requests{0};
};

TEST_F(ContentLoader, ServesFreshCopiesAndRefetchesOthers) {
    const SearchItem item = work(1);
    const std::tuple<std::int64_t, const char*, const char*, int> rows[] = {
        {-dayMs, R"(["未来"])", "未来", 0},
        {29 * dayMs, R"(["缓存"])", "缓存", 0},
        {30 * dayMs, R"(["旧"])", "第1章", 1},
        {0, R"({"not": "a list"})", "第1章", 1},
    };
    for (const auto& [age, content, expected, fetched] : rows) {
        SCOPED_TRACE(content);
        store(item, 1, age, content);
        const int before = requests;
        const auto texts = runTask(ContentManage::loadContent(item));
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(expected)});
        EXPECT_EQ(requests - before, fetched);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(item, 1)->content == u"[\"第1章\"]"; }, 5000));
    EXPECT_TRUE(runTask(ContentManage::loadContent(item, false, 0))->isEmpty());
    EXPECT_TRUE(runTask(ContentManage::loadContent(work(10)))->isEmpty());
}

TEST_F(ContentLoader, LocalBooksNeverExpireAndMissingRulesFail) {
    const SearchItem local = work(0, "localBook");
    store(local, 0, 400 * dayMs, R"(["本地"])");
    EXPECT_EQ(runTask(ContentManage::loadContent(local)), QStringList{u"本地"_qs});

    const SearchItem gone = work(0, "deleted");
    store(gone, 0, dayMs, R"(["还在"])");
    EXPECT_EQ(runTask(ContentManage::loadContent(gone)), QStringList{u"还在"_qs});
    EXPECT_EQ(failure([&] { runTask(ContentManage::loadContent(work(1, "deleted"))); }), "规则不存在");

    store(gone, 2, 90 * dayMs, R"(["旧"])");
    EXPECT_TRUE(ContentManage::isCacheContent(2, gone));
    EXPECT_FALSE(ContentManage::isCacheContent(3, gone));
    runTask(ContentManage::clearContent(work(3, "deleted")));
    runTask(ContentManage::clearContent(work(2, "deleted")));
    EXPECT_FALSE(ContentManage::isCacheContent(2, gone));
}

TEST_F(ContentLoader, MagnetWorksPlayTheirOwnAddress) {
    SearchItem magnet = work(0, "magnet");
    magnet.name = QStringLiteral("片");
    magnet.mutableChapters()[0].url = QStringLiteral("magnet:?xt=urn:btih:abc");
    EXPECT_EQ(runTask(ContentManage::loadContent(magnet)), QStringList{u"magnet:?xt=urn:btih:abc"_qs});
    EXPECT_EQ(requests, 0);
}

TEST_F(ContentLoader, PreloadsTheNextChaptersOneAfterAnother) {
    const SearchItem item = work(5);
    EXPECT_EQ(runTask(ContentManage::loadContent(item, true, 3)), QStringList{u"第5章"_qs});
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(item, 7).has_value(); }, 5000));
    EXPECT_EQ(cached(item, 6)->content, u"[\"第6章\"]");
    QTest::qWait(50);
    EXPECT_FALSE(cached(item, 8));
    EXPECT_EQ(requests, 3);

    // The last chapter has nothing after it.
    runTask(ContentManage::loadContent(work(9), true, 3));
    QTest::qWait(50);
    EXPECT_EQ(requests, 4);
}

}  // namespace
