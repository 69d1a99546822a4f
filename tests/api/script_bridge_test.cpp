// The bridge commands as scripts call them: arguments, answers, failures and the cache store.
#include "api/script/js_engine.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"

#include "companion/companion_support.h"
#include "http/cookie_jar.h"
#include "http/http_client.h"
#include "script_support.h"
#include "support/scratch.h"
#include "support/toast_spy.h"

#include <qcoro/qcorosignal.h>
#include <zip.h>

#include <gtest/gtest.h>

namespace {

// A browser dialog that stays open until the script shows a toast.
class SlowBrowserHost : public FakeHost {
public:
    Task<Json> browser(SiteRule, QString url, QString) override {
        co_await qCoro(&ToastBus::instance(), &ToastBus::toastRequested);
        co_return Json("cookies of " + url.toStdString());
    }
};

QByteArray makeZip(const std::vector<std::pair<const char*, const char*>>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(source);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : files) {
        zip_source_t* data = zip_source_buffer(archive, content, strlen(content), 0);
        // Stored, so that a test can damage an entry's bytes where it finds them.
        zip_set_file_compression(archive, zip_uint64_t(zip_file_add(archive, name, data, ZIP_FL_ENC_UTF_8)),
                                 ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    zip_source_open(source);
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    zip_source_read(source, bytes.data(), zip_uint64_t(size));
    zip_source_close(source);
    zip_source_free(source);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

class ScriptBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCompanion(); }

    Json script(const char* code) { return run(engine, code); }

    ScratchFolders folders;
    KorviJsEngine engine{testSite()};
};

TEST_F(ScriptBridge, ArgumentsAndAnswers) {
    const HostInstall host;
    EXPECT_EQ(script("return await __K_MSG(['no such command'])"), "sadas");
    EXPECT_TRUE(script("return await tools.sleep(0)").is_null());
    for (const char* refused : {"0.5", "-1", "2 ** 64"})
        EXPECT_EQ(script(QStringLiteral("try { await tools.sleep(%1) } catch (e) { return e }")
                             .arg(QString::fromUtf8(refused))
                             .toUtf8()
                             .constData()),
                  "sleep: 参数须为整数秒")
            << refused;
    // Longer than a timer holds: waited out, never refused.
    EXPECT_EQ(script("return await Promise.race([tools.sleep(2 ** 40), tools.sleep(0).then(() => 'waiting')])"),
              "waiting");
    EXPECT_EQ(script("return [await tools.t2s('後來'), await tools.s2t('后来')]"), Json::parse(R"(["后来","後來"])"));
    EXPECT_EQ(script("try { await tools.t2s(1) } catch (e) { return e }"), "t2s: 第 1 个参数须为文本");
    EXPECT_EQ(script("try { await tools.getVerificationCode('') } catch (e) { return e }"), "url错误,请提供http链接");
    EXPECT_EQ(script("try { await tools.startBrowser() } catch (e) { return e }"), "url错误,请提供http链接");
    EXPECT_EQ(
        script(
            "return [await cookie.getCookie('https://a.test/'), await cookie.getCookieByKey('https://a.test/', 'k')]"),
        Json::parse(R"([[],""])"));

    EXPECT_TRUE(script("return tools.httpServer('')").is_null());
    EXPECT_EQ(script("return tools.httpServer('#EXTM3U')"), "http://localhost:1/1.m3u8");
    EXPECT_EQ(script("return tools.httpServer('data', 'mp4')"), "http://localhost:1/2.mp4");

    const Json response = script("return tools.http.post('/login', 'a=1', {})");
    EXPECT_EQ(response["statusCode"], 200);
    EXPECT_EQ(response["bytes"], Json::binary({'o', 'k'}));
    EXPECT_EQ(Json::parse(response["body"].get<std::string>()),
              Json::parse(R"({"url":"/login","body":"a=1","method":"POST",
                              "headers":{"content-type":"application/x-www-form-urlencoded"}})"));
    EXPECT_EQ(Json::parse(script("return (await tools.http.post('/j', {a: 1})).body").get<std::string>())["body"],
              "{\"a\":1}");
}

TEST_F(ScriptBridge, OneBrowserAtATime) {
    RuleHost::install(std::make_unique<SlowBrowserHost>());
    EXPECT_EQ(script("const first = tools.startBrowser('u1'); let second;"
                     "try { await tools.startBrowser('u2') } catch (e) { second = e }"
                     "await tools.toast('close'); const firstCookies = await first;"
                     "const third = tools.startBrowser('u3'); await tools.sleep(0); await tools.toast('close');"
                     "return [second, firstCookies, await third]"),
              Json::parse(R"(["已经打开了一个,请等待完成","cookies of u1","cookies of u3"])"));
    RuleHost::install(nullptr);
}

TEST_F(ScriptBridge, ToastsAndSelectors) {
    const ToastSpy toasts;
    script("await tools.toast('你好'); await tools.toast(null); await tools.toast(3)");
    EXPECT_EQ(toasts.messages, (QStringList{QStringLiteral("你好"), QStringLiteral("3")}));
    EXPECT_EQ(script("return tools.cssSelector('<li>a</li><li>b</li>', 'li@text')"), Json::parse(R"(["a","b"])"));
    EXPECT_EQ(script("return tools.xpathSelector('<li>a</li><li>b</li>', '//li[2]/text()')"), Json::parse(R"(["b"])"));
    EXPECT_NE(script("try { await tools.cssSelector('<li>a</li>', 'li[') } catch (e) { return e }"), Json());
}

TEST_F(ScriptBridge, CacheValuesAreSharedByKey) {
    DataBaseUtils::setDatabase(Store::Database::open(folders.root(), QStringLiteral("korviDB"),
                                                     {Store::Database::registrar<CacheDataItem>()}));
    EXPECT_TRUE(script("return tools.getCache('never')").is_null());
    script("await tools.setCache('k', {a: [1, 'x']}); await tools.setCache('k', null)");
    EXPECT_EQ(script("return tools.getCache('k')"), Json::parse(R"({"a":[1,"x"]})"));
    KorviJsEngine otherRule(testSite("other"));
    EXPECT_EQ(run(otherRule, "return tools.getCache('k')"), Json::parse(R"({"a":[1,"x"]})"));
    EXPECT_EQ(CacheDataItemManage::getSync(CacheDataItem::idOf(QStringLiteral("k"), QString(), 0))->content,
              QStringLiteral("{\"a\":[1,\"x\"]}"));
    DataBaseUtils::setDatabase(nullptr);
    EXPECT_NE(script("try { await tools.getCache('k') } catch (e) { return e }"), Json());
}

TEST_F(ScriptBridge, ZipDecodeUnpacksOnlyTheChosenEntry) {
    QByteArray zip = makeZip({{"a.txt", "first"}, {"dir/b.txt", "second"}, {"big.txt", "claims to be huge"}});
    // a.txt is damaged, and big.txt's directory entry claims 4 GB.
    zip.replace("first", "f1rst");
    const qsizetype big = zip.lastIndexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(big, 0);
    zip.replace(big + 24, 4, QByteArray("\xf0\xff\xff\xff", 4));
    QString bytes;
    for (const char c : zip) bytes += QString::number(static_cast<unsigned char>(c)) + u',';
    const auto choosing = [&](const char* chosen) {
        return runTask(engine.evaluate(
            QStringLiteral(
                "const seen = []; try {"
                "  const got = await tools.zipDecode([%1], (name, isFile, content) => {"
                "    seen.push(name + isFile + (content === undefined)); return name === '%2' ? name : null });"
                "  return [seen, got && tools.utf8DecodeWithArray(got)];"
                "} catch (e) { return [seen, 'failed: ' + e] }")
                .arg(bytes, QString::fromUtf8(chosen))));
    };
    EXPECT_EQ(choosing("dir/b.txt"), Json::parse(R"([["a.txttruetrue","dir/b.txttruetrue"],"second"])"));
    EXPECT_EQ(choosing("none"), Json::parse(R"([["a.txttruetrue","dir/b.txttruetrue","big.txttruetrue"],null])"));
    EXPECT_NE(choosing("a.txt")[1].get<std::string>().find("failed: "), std::string::npos);
    EXPECT_EQ(choosing("big.txt")[1], "failed: 压缩包条目过大");
    EXPECT_NE(script("try { await tools.zipDecode([1, 2, 3], () => null) } catch (e) { return e }"), Json());
}

TEST_F(ScriptBridge, CookieCommandsReadTheJarsHostCookies) {
    runTask(HttpClient::initcacheStore());
    CookieJar* jar = HttpClient::cookieJar();
    ASSERT_TRUE(jar);
    const QUrl page(QStringLiteral("https://a.test/book/1"));
    jar->save(page, {MyCookie::fromSetCookieValue(QStringLiteral("sid=1; Path=/")),
                     MyCookie::fromSetCookieValue(QStringLiteral("k=v; Path=/book")),
                     MyCookie::fromSetCookieValue(QStringLiteral("wide=1; Domain=a.test"))});
    const Json cookies = script("return cookie.getCookie('https://a.test/')");
    ASSERT_EQ(cookies.size(), 2u);  // the cookie saved with a Domain is no host cookie
    EXPECT_EQ(script("return cookie.getCookieByKey('https://a.test/', 'k')"),
              MyCookie::fromSetCookieValue(QStringLiteral("k=v; Path=/book")).toString().toStdString());
    script("await cookie.removeCookie('https://a.test/')");
    EXPECT_EQ(script("return cookie.getCookie('https://a.test/')"), Json::array());
}
