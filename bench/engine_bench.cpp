// engine-start: a fresh rule engine's first result, against evaluating the four script libraries from source.
#include "api/script/js_engine.h"
#include "api/script/script_libraries.h"
#include "bench_support.h"

#include <quickjs.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

Task<> firstResult(KorviJsEngine* engine, QEventLoop* loop) {
    co_await engine->evaluate(QStringLiteral("return params === undefined ? 1 : 2"));
    loop->quit();
}

// What every engine cost before the libraries loaded on first touch: all four evaluated at start.
void evaluateLibraries() {
    JSRuntime* runtime = JS_NewRuntime();
    JSContext* context = JS_NewContext(runtime);
    std::string source = "window = globalThis; globalThis.crypto = {getRandomValues(a) { return a; }};\n";
    for (const char* name : {"CryptoJS", "unzip", "pako", "cheerio"})
        source += ScriptLibraries::text(name) + "\n;1+1;\n";
    JSValue value = JS_Eval(context, source.data(), source.size(), "libraries", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(value)) std::fprintf(stderr, "the libraries failed to evaluate\n");
    JS_FreeValue(context, value);
    JS_FreeContext(context);
    JS_FreeRuntime(runtime);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int runs = 15;
    evaluateLibraries();  // the library texts are read once per process in both cases
    std::unique_ptr<KorviJsEngine> engine;
    const double fresh = Bench::medianMs(
        runs,
        [&] {
            engine = std::make_unique<KorviJsEngine>(SiteRule{});
            QEventLoop loop;
            launch(firstResult(engine.get(), &loop));
            loop.exec();
        },
        [&] { engine.reset(); });
    engine.reset();
    const double libraries = Bench::medianMs(runs, evaluateLibraries);
    return Bench::report("engine-start", fresh / libraries, 0.15, fresh, libraries);
}
