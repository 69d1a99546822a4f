/*
 * Checks which stored HTTP answers the cache may give back, and for how long. Two helpers build
 * matching answers and requests; a test stores the one and asks with the other, against a cache in
 * a scratch folder. Time is a local variable read through a clock override, so freshness is tested
 * by adding microseconds instead of waiting. The second test runs as one sequence: later steps
 * depend on the time already passed, and its last part reopens the same folder.
 */
#include "http/http_cache.h"
#include "support/scratch.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

namespace {

// The answer carries the request it belongs to, because store receives nothing else to tell it the
// address, method, headers and cache time.
HttpResponse answer(const QString& url, int status, int cacheTime, const QByteArray& body) {
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    response.request.url = QUrl(url);
    response.request.cacheTime = cacheTime;
    response.headers = {{u"etag"_qs, u"v1"_qs}};
    return response;
}

RequestOptions request(const QString& url, int cacheTime) {
    RequestOptions options;
    options.url = QUrl(url);
    options.cacheTime = cacheTime;
    return options;
}

}  // namespace

// Two logins asking one address each get their own answer; header order and name case do not matter.
TEST(HttpCache, RequestsWithOtherHeadersNeverShareAnAnswer) {
    ScratchFolders folders;
    // A bound of 1048576, far above these few bytes, so a miss here comes from the headers and not
    // from eviction.
    HttpCache cache(folders.root() + u"/cache"_qs, 1 << 20);
    const auto asking = [](HeaderList headers) {
        RequestOptions options = request(u"https://a.test/me"_qs, 60);
        options.headers = std::move(headers);
        return options;
    };
    HttpResponse alice = answer(u"https://a.test/me"_qs, 200, 60, "alice");
    alice.request.headers = {{u"cookie"_qs, u"user=alice"_qs}, {u"user-agent"_qs, u"k"_qs}};
    cache.store(alice);

    EXPECT_FALSE(cache.serve(asking({{u"cookie"_qs, u"user=bob"_qs}, {u"user-agent"_qs, u"k"_qs}})));
    EXPECT_FALSE(cache.serve(asking({{u"cookie"_qs, u"user=alice"_qs}})));  // one header fewer
    EXPECT_FALSE(cache.serve(request(u"https://a.test/me"_qs, 60)));        // none at all
    // Same two headers as the stored request, in reverse order and with capitals.
    const auto again = cache.serve(asking({{u"User-Agent"_qs, u"k"_qs}, {u"Cookie"_qs, u"user=alice"_qs}}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "alice");
}

TEST(HttpCache, KeysFreshnessAndBounds) {
    ScratchFolders folders;
    std::int64_t now = 1'800'000'000'000'000;
    // Captures now by reference, so each later addition to it moves the cache's clock.
    const Clock::Override clock([&] { return now; });
    const QString folder = folders.root() + u"/cache"_qs;

    RequestOptions get = request(u"https://a.test/x"_qs, -1);
    RequestOptions post = get;
    post.method = u"POST"_qs;
    RequestOptions posted = post;
    posted.body = u"q=1"_qs;
    EXPECT_NE(HttpCache::cacheKey(get), HttpCache::cacheKey(post));
    EXPECT_NE(HttpCache::cacheKey(post), HttpCache::cacheKey(posted));
    // Cache times of -1 and 60 give one key: the time limits an answer's age but does not identify
    // it.
    EXPECT_EQ(HttpCache::cacheKey(get), HttpCache::cacheKey(request(u"https://a.test/x"_qs, 60)));

    {
        HttpCache cache(folder, 1000);
        HttpResponse kept = answer(u"https://a.test/x"_qs, 200, -1, "body");
        cache.store(kept);
        EXPECT_TRUE(kept.fromNetwork);
        // This miss must leave the entry in place, as the next request is served from it.
        EXPECT_FALSE(cache.serve(request(u"https://a.test/x"_qs, -1)));  // no cache time: the network
        // 59.9 seconds old still passes for a limit of 59; one more second makes it 60.9, which
        // does not. The limit comes from the asking request, as the answer was stored with -1.
        now += 59'900'000;
        const auto served = cache.serve(request(u"https://a.test/x"_qs, 59));
        ASSERT_TRUE(served);
        // Stored as 200 but served as 304, which is how a caller can tell a cached answer.
        EXPECT_EQ(served->statusCode, 304);
        EXPECT_EQ(served->body, "body");
        now += 1'000'000;
        EXPECT_FALSE(cache.serve(request(u"https://a.test/x"_qs, 59)));  // stale: deleted

        HttpResponse error = answer(u"https://a.test/e"_qs, 500, 60, "oops");
        cache.store(error);
        EXPECT_FALSE(cache.serve(request(u"https://a.test/e"_qs, 60)));

        // A successful POST is not served again, even to a request with the same method and
        // address.
        HttpResponse postAnswer = answer(u"https://a.test/p"_qs, 200, 60, "p");
        postAnswer.request.method = u"POST"_qs;
        cache.store(postAnswer);
        RequestOptions again = request(u"https://a.test/p"_qs, 60);
        again.method = u"POST"_qs;
        EXPECT_FALSE(cache.serve(again));

        // Over the bound, the oldest answers go first.
        for (int i = 0; i < 5; ++i) {
            // A second apart, so the answers have a clear age order. Five bodies of 300 make 1500
            // against a bound of 1000, so big0 has to go while big4 stays.
            now += 1'000'000;
            HttpResponse big = answer(u"https://a.test/big%1"_qs.arg(i), 200, 600, QByteArray(300, 'b'));
            cache.store(big);
        }
        EXPECT_FALSE(cache.serve(request(u"https://a.test/big0"_qs, 600)));
        EXPECT_TRUE(cache.serve(request(u"https://a.test/big4"_qs, 600)));

        HttpResponse shortLived = answer(u"https://a.test/s"_qs, 200, 5, "s");
        cache.store(shortLived);
        HttpResponse lasting = answer(u"https://a.test/l"_qs, 200, -1, "l");
        cache.store(lasting);
    }
    // Ten seconds outlast the 5 that "s" was stored with. Asking with 3600 cannot bring it back,
    // since opening went by the stored time.
    now += 10'000'000;
    HttpCache reopened(folder, 1000);  // opening drops what has run out, keeps answers of no-cache requests
    EXPECT_FALSE(reopened.serve(request(u"https://a.test/s"_qs, 3600)));
    EXPECT_TRUE(reopened.serve(request(u"https://a.test/l"_qs, 3600)));
}
