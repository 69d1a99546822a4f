// The script engine: values both ways, its failures, interruption, scopes, libraries and the pool.
#include "api/script/js_engine.h"
#include "api/script/js_engine_pool.h"
#include "utils/debug_log.h"

#include "script_support.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

TEST(JsEngine, AnonymousCodeReturnsAndPlainCodeGivesItsLastValue) {
    KorviJsEngine engine(testSite());
    EXPECT_TRUE(run(engine, "1+1").is_null());
    EXPECT_EQ(run(engine, "1+1", false), 2);
    EXPECT_EQ(run(engine, "return {a: [1, 2.5, 'x', null, true], b: undefined, f() {}}"),
              Json::parse(R"({"a":[1,2.5,"x",null,true]})"));
    EXPECT_EQ(run(engine, "return new Uint8Array([1, 2, 255])"), Json::binary({1, 2, 255}));
    EXPECT_EQ(run(engine, "return 'end' // a closing comment"), "end");
    EXPECT_EQ(run(engine, "var kept = 5; kept", false), 5);
    EXPECT_EQ(run(engine, "return kept + 1"), 6);  // a plain script's var is a global
    const Json cyclic = run(engine, "const a = {n: 1}; a.self = a; return a");
    EXPECT_EQ(cyclic["self"], "<circular reference>");
    // An object shared by two members is no cycle: each gets it whole.
    EXPECT_EQ(run(engine, "const o = {a: 1}; return [o, {o}, [o]]"),
              Json::parse(R"([{"a":1},{"o":{"a":1}},[{"a":1}]])"));
    const Json wide = run(engine, "const o = {}; for (let i = 0; i < 50000; ++i) o['k' + i] = i; return o");
    ASSERT_EQ(wide.size(), 50000u);
    EXPECT_EQ(wide.begin().key(), "k0");
    EXPECT_EQ(wide["k49999"], 49999);
}

TEST(JsEngine, FailuresEndAsErrors) {
    KorviJsEngine engine(testSite());
    EXPECT_NE(failure([&] { run(engine, "function f() { return f() + 1 } return f()"); }).find("stack"),
              std::string::npos);
    EXPECT_EQ(failure([&] { run(engine, "throw 'boom'"); }), "boom");
    EXPECT_NE(failure([&] { run(engine, "throw new TypeError('bad')"); }).find("TypeError: bad"), std::string::npos);
    EXPECT_NE(failure([&] { run(engine, "return missing.x"); }).find("missing"), std::string::npos);
    EXPECT_NE(failure([&] { run(engine, "return await import('x')"); }), "");  // no modules
    EXPECT_EQ(run(engine, "return typeof require + typeof std + typeof os"), "undefinedundefinedundefined");
    // The engine stays usable after each.
    EXPECT_EQ(run(engine, "return 3"), 3);
}

TEST(JsEngine, CloseInterruptsEndlessScripts) {
    KorviJsEngine looping(testSite("a"));
    KorviJsEngine other(testSite("c"));
    runTask(looping.initEngine());
    auto endless = looping.evaluate(QStringLiteral("while (true) {}"));
    // It holds up no other engine.
    EXPECT_EQ(run(other, "return 7"), 7);
    looping.close();
    EXPECT_TRUE(looping.closed());
    EXPECT_EQ(failure([&] { runTask(std::move(endless)); }), "脚本引擎已关闭");
    // A closed engine starts afresh on the next evaluation.
    EXPECT_EQ(run(looping, "return 8"), 8);
}

// Lowers the bounds of the runtimes started while it lives.
struct TightLimits {
    explicit TightLimits(std::chrono::milliseconds compute, std::size_t memory = std::size_t(64) << 20,
                         std::chrono::milliseconds wall = std::chrono::seconds(60))
        : saved(KorviJsEngine::limits()) {
        KorviJsEngine::setLimits({compute, memory, wall});
    }
    ~TightLimits() { KorviJsEngine::setLimits(saved); }
    JsWorker::Limits saved;
};

TEST(JsEngine, EveryEvaluationEndsAndTheNextGetsAFreshRuntime) {
    const TightLimits limits(std::chrono::milliseconds(300));
    KorviJsEngine engine(testSite());
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"while (true) {}", "脚本运行超过 0.3 秒"},
        {"for (;;) { try { while (true) {} } catch (e) {} }", "脚本运行超过 0.3 秒"},
        // Slices between host answers add up.
        {"for (;;) { const end = Date.now() + 50; while (Date.now() < end) {} await tools.toast(null); }",
         "脚本运行超过 0.3 秒"},
        {"await new Promise(() => {}); return 1", "永远不会完成"},
        {"const held = []; for (;;) held.push('x'.repeat(1 << 20) + held.length);", "内存超过 64 MiB"},
        {"const held = []; for (;;) { try { held.push(new Array(1 << 20).fill(held.length)); } catch (e) {} }",
         "内存超过 64 MiB"},
        {"return new ArrayBuffer(1 << 30).byteLength", "内存超过 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string message = failure([&] { run(engine, c.code); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(engine.closed());
        EXPECT_EQ(run(engine, "return 'next'"), "next");
    }

    // A wait on the host counts against no bound, however long.
    EXPECT_EQ(run(engine, "await tools.sleep(1); return 'slept'"), "slept");

    // Every waiter of the runtime fails with the reason, not only the one that looped.
    auto waiting = engine.evaluate(QStringLiteral("await tools.sleep(5); return 1"));
    EXPECT_NE(failure([&] { run(engine, "while (true) {}"); }).find("0.3 秒"), std::string::npos);
    EXPECT_NE(failure([&] { runTask(std::move(waiting)); }).find("0.3 秒"), std::string::npos);

    // A rule script that loops at start-up fails the same way.
    KorviJsEngine loading(testSite("loop", "while (true) {}"));
    EXPECT_NE(failure([&] { run(loading, "return 1"); }).find("0.3 秒"), std::string::npos);
}

// What the runtime cannot count itself: a result's copy for the host, the whole time with its waits, and a
// built-in call that hears no interrupt. Each fails with its message long before it would end on its own, and
// the next gets a fresh runtime. Each case has the whole-time bound that it tests, or one so wide that only its
// own bound can end it, however slow the machine.
TEST(JsEngine, ResultsWaitsAndLongBuiltInsStayWithinTheirBounds) {
    constexpr std::chrono::milliseconds wide(60000), tight(1500);
    const struct {
        const char* code;
        std::chrono::milliseconds wall;
        const char* message;
    } cases[] = {
        {"return Array(1e9)", wide, "内存超过 64 MiB"},
        // 40 MB fit in the runtime; its copy for the host does not fit beside them.
        {"return 'x'.repeat(4e7)", wide, "内存超过 64 MiB"},
        {"await tools.sleep(100000)", tight, "包括等待"},
        {"for (;;) await tools.sleep(1)", tight, "包括等待"},
        {"return Array(2 ** 27).join('')", wide, "脚本运行超过 0.3 秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const TightLimits limits(std::chrono::milliseconds(300), std::size_t(64) << 20, c.wall);
        KorviJsEngine engine(testSite());
        QElapsedTimer clock;
        clock.start();
        const std::string message = failure([&] { run(engine, c.code); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_LT(clock.elapsed(), 30000) << "ended by no bound of its own";
        EXPECT_EQ(run(engine, "return 'next'"), "next");
    }
}

// Only the evaluation that runs is charged for its slice: one that sleeps beside busy ones keeps its time.
TEST(JsEngine, EachEvaluationPaysOnlyForItsOwnScriptTime) {
    const TightLimits limits(std::chrono::milliseconds(300));
    KorviJsEngine engine(testSite());
    auto sleeper = engine.evaluate(QStringLiteral("await tools.sleep(1); return 'slept'"));
    std::vector<Task<Json>> busy;
    for (int i = 0; i < 8; ++i)
        busy.push_back(engine.evaluate(
            QStringLiteral("for (let k = 0; k < 2; ++k) { const end = Date.now() + 100; while (Date.now() < end) {} "
                           "await tools.sleep(0); } return 1")));
    EXPECT_EQ(runTask(std::move(sleeper)), "slept");
    for (auto& task : busy) EXPECT_EQ(runTask(std::move(task)), 1);
}

TEST(JsEngine, OverlappingOperationsKeepTheirOwnParams) {
    auto engine = std::make_shared<KorviJsEngine>(testSite());
    const JsSession search(engine);
    const JsSession detail(engine);
    run(search, "var params = {};\nvar config = {};\nparams.keyWord = \"a\";\nconfig.host = \"h\";", false);
    auto first =
        search.evaluate(QStringLiteral("result = 'page a'; const before = params.keyWord; await tools.sleep(0); "
                                       "return [before, params.keyWord, config.host, result]"));
    run(detail, "var params = {};\nvar config = {};\nparams.keyWord = \"b\";", false);
    EXPECT_EQ(run(detail, "result = 'page b'; await tools.sleep(0); return [params.keyWord, config.host, result]"),
              Json::parse(R"(["b",null,"page b"])"));
    EXPECT_EQ(runTask(std::move(first)), Json::parse(R"(["a","a","h","page a"])"));
    // Helpers defined by the rule's own script still see the globals of the operation that ran last.
    KorviJsEngine withHelper(testSite("h", "function word() { return params.keyWord; }"));
    run(withHelper, "var params = {keyWord: 'w'};", false);
    EXPECT_EQ(run(withHelper, "return word()"), "w");
}

TEST(JsEngine, LibrariesLoadOnFirstTouch) {
    KorviJsEngine engine(testSite());
    EXPECT_EQ(run(engine, "return Object.keys(globalThis).includes('CryptoJS')"), false);
    EXPECT_EQ(run(engine, "return tools.md5Encode('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(run(engine, "return tools.sha256Encode('abc').slice(0, 8) + tools.base64Encode('中文')"),
              "ba7816bf5Lit5paH");
    EXPECT_EQ(run(engine, "return tools.base64Decode('5Lit5paH')"), "中文");
    EXPECT_EQ(run(engine, "return CryptoJS.lib.WordArray.random(8).sigBytes"), 8);
    EXPECT_EQ(run(engine, "return pako.inflate(pako.deflate('hello'), {to: 'string'})"), "hello");
    EXPECT_EQ(run(engine, "return typeof Zlib.Unzip"), "function");
    EXPECT_EQ(run(engine, "const $ = cheerio.load('<ul><li>a</li><li>b</li></ul>'); return $('li').last().text()"),
              "b");
    EXPECT_EQ(run(engine, "return tools.utf8Decode(tools.utf8Encode('é\\r\\n中'))"), "é\n中");
}

TEST(JsEngine, ConsoleWritesTheDebugLog) {
    KorviJsEngine engine(testSite());
    debugLog().clear();
    debugLog().open = true;
    run(engine,
        "console.log('a', 'b', {k: [1]}); console.warn([1, 'x']); __K_MSG_CONSOLE(['info', 'dropped']); "
        "console.error(''); await tools.sleep(0)");
    debugLog().open = false;
    ASSERT_EQ(debugLog().logs.size(), 1);
    EXPECT_EQ(debugLog().logs[0].text, QStringLiteral("a b {\"k\":[1]}"));
    ASSERT_EQ(debugLog().warns.size(), 1);
    EXPECT_EQ(debugLog().warns[0].text, QStringLiteral("[1, x]"));
    EXPECT_EQ(debugLog().errors.size(), 1);
}

TEST(JsEngine, InitialisationFailsEveryWaiterAndIsTriedAnew) {
    KorviJsEngine engine(testSite("broken", "throw new Error('load failed')"));
    auto first = engine.evaluate(QStringLiteral("return 1"));
    auto second = engine.evaluate(QStringLiteral("return 2"));
    EXPECT_NE(failure([&] { runTask(std::move(first)); }).find("load failed"), std::string::npos);
    EXPECT_NE(failure([&] { runTask(std::move(second)); }).find("load failed"), std::string::npos);
    EXPECT_NE(failure([&] { run(engine, "return 3"); }).find("load failed"), std::string::npos);

    SiteRule site = testSite("cover");
    site.coverDecryptJs = QStringLiteral("return coverParam.b64.length");
    KorviJsEngine cover(site);
    EXPECT_EQ(run(cover, "__decodeImage({b64: 'abcd', type: 'list', url: 'u'})", false), 4);
}

TEST(JsEngine, InsertsAwaitsBeforeBridgeCalls) {
    EXPECT_EQ(KorviJsEngine::insertAwaits(QStringLiteral("return tools.http.get(u)")),
              QStringLiteral("return await tools.http.get(u)"));
    EXPECT_EQ(KorviJsEngine::insertAwaits(QStringLiteral("return await tools.httpRequest(u)")),
              QStringLiteral("return await tools.httpRequest(u)"));
    EXPECT_EQ(KorviJsEngine::insertAwaits(QStringLiteral("tools.rsaEncryptWithPrivate(a, k)")),
              QStringLiteral("await tools.rsaEncryptWithPrivate(a, k)"));
    EXPECT_EQ(KorviJsEngine::insertAwaits(QStringLiteral("tools.md5Encode(a)")), QStringLiteral("tools.md5Encode(a)"));
    const HeaderList headers = KorviJsEngine::convertHeaders(Json::parse(R"({"a":1,"b":"x"})"));
    EXPECT_EQ(headers,
              (HeaderList{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("x")}}));
    EXPECT_TRUE(KorviJsEngine::convertHeaders(Json("text")).isEmpty());
}

TEST(JsEnginePool, KeepsThreeAndNeverClosesAnEngineInUse) {
    JsEnginePool& pool = JsEnginePool::instance();
    pool.closeAll();
    JsSession a = pool.getEngine(testSite("A"));
    KorviJsEngine* first = a.engine();
    EXPECT_EQ(run(a, "var params = {keyWord: 'kept'};", false), Json());
    EXPECT_EQ(pool.getEngine(testSite("A")).engine(), first);  // the same rule, the same engine
    pool.getEngine(testSite("B"));
    pool.getEngine(testSite("C"));
    EXPECT_EQ(pool.size(), 3u);
    pool.getEngine(testSite("D"));  // A was used least recently
    EXPECT_FALSE(pool.holds(first));
    EXPECT_FALSE(first->closed());
    EXPECT_EQ(run(a, "return params.keyWord"), "kept");  // its operation goes on
    JsSession again = pool.getEngine(testSite("A"));
    EXPECT_NE(again.engine(), first);

    // A rule whose scripts changed gets a fresh engine.
    const JsSession before = pool.getEngine(testSite("E"));
    EXPECT_NE(pool.getEngine(testSite("E", "var x = 1;")).engine(), before.engine());
    pool.closeAll();
}

// Many operations of one rule waiting on the host at once, with garbage to collect meanwhile.
TEST(JsEngine, ManyOverlappingEvaluationsSettleWithTheirOwnValues) {
    auto engine = std::make_shared<KorviJsEngine>(testSite());
    std::vector<JsSession> sessions;
    std::vector<Task<Json>> tasks;
    for (int i = 0; i < 40; ++i) {
        sessions.emplace_back(engine);
        run(sessions.back(), QStringLiteral("var params = {keyWord: %1};").arg(i).toUtf8().constData(), false);
        tasks.push_back(sessions.back().evaluate(
            QStringLiteral("const k = params.keyWord; let junk = [];"
                           "for (let j = 0; j < 300; j++) junk.push({j, s: 'x'.repeat(j)});"
                           "await tools.sleep(0); junk = null; await tools.toast(null); return [k, params.keyWord]")));
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(runTask(std::move(tasks[size_t(i)])), Json::array({i, i}));
}
