#include "api/script/js_engine_pool.h"

#include <QCoreApplication>

JsEnginePool& JsEnginePool::instance() {
    static JsEnginePool pool;
    static const bool hooked = [] {
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { pool.closeAll(); });
        return true;
    }();
    (void)hooked;
    return pool;
}

JsSession JsEnginePool::getEngine(const ScriptSite& site) {
    const QString key = site.engineKey();
    const std::uint64_t now = ++_clock;
    for (auto it = _engines.begin(); it != _engines.end(); ++it) {
        if (it->key != key) continue;
        if (!it->engine->closed() && it->engine->siteRule().sameScripts(site)) {
            it->lastUse = now;
            return JsSession(it->engine);
        }
        _engines.erase(it);
        break;
    }
    if (_engines.size() >= capacity) {
        auto oldest = _engines.begin();
        for (auto it = _engines.begin(); it != _engines.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        _engines.erase(oldest);
    }
    auto engine = std::make_shared<KorviJsEngine>(site);
    _engines.push_back(Entry{key, engine, now});
    return JsSession(std::move(engine));
}

void JsEnginePool::closeAll() {
    auto engines = std::move(_engines);
    _engines.clear();
    for (auto& entry : engines) entry.engine->close();
}

bool JsEnginePool::holds(const KorviJsEngine* engine) const {
    return std::any_of(_engines.begin(), _engines.end(), [engine](const Entry& e) { return e.engine.get() == engine; });
}
