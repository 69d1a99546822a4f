/*
 * Keeps a bounded set of script engines, so that operations on the same rule share a runtime
 * instead of starting one each. getEngine() looks an engine up by the rule's id and name, replaces
 * it if it was closed or its scripts changed, and drops the least recently used one when the pool
 * is full. The sessions it returns share ownership of their engine.
 */
#include "api/script/js_engine_pool.h"

#include <QCoreApplication>

namespace {

// A rule with id "7" and no name gets the key "7_null".
QString orNull(const Text& text) { return text ? *text : QStringLiteral("null"); }

// An engine made for `made` runs the scripts of `now` against its host with its headers.
bool sameScripts(const SiteRule& made, const SiteRule& now) {
    // Only these fields decide. A change elsewhere in the rule keeps the running engine, which
    // goes on holding the rule it was made with.
    return made.host == now.host && made.httpHeaders == now.httpHeaders && made.loadJs == now.loadJs &&
           made.coverDecryptJs == now.coverDecryptJs && made.loginUrl == now.loginUrl &&
           made.switchNetworkAdapter == now.switchNetworkAdapter;
}

}  // namespace

QString JsEnginePool::engineKey(const SiteRule& site) { return orNull(site.siteId) + u'_' + orNull(site.siteName); }

JsEnginePool::JsEnginePool() {
    // Quitting interrupts every script, so that no endless one holds the process up.
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { closeAll(); });
}

JsEnginePool& JsEnginePool::instance() {
    static JsEnginePool pool;
    return pool;
}

JsSession JsEnginePool::getEngine(const SiteRule& site) {
    const QString key = engineKey(site);
    const std::uint64_t now = ++_clock;
    for (auto it = _engines.begin(); it != _engines.end(); ++it) {
        if (it->key != key) continue;
        if (!it->engine->closed() && sameScripts(it->engine->siteRule(), site)) {
            it->lastUse = now;
            return JsSession(it->engine);
        }
        // Only the pool's reference goes; a session that still holds the engine can finish with
        // it. The loop must end here, as the iterator is no longer valid.
        _engines.erase(it);
        break;
    }
    if (_engines.size() >= capacity) {
        auto oldest = _engines.begin();
        for (auto it = _engines.begin(); it != _engines.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        // The clock rises by one with each request, so the smallest lastUse marks the engine
        // unused for longest.
        _engines.erase(oldest);
    }
    auto engine = std::make_shared<KorviJsEngine>(site);
    _engines.push_back(Entry{key, engine, now});
    return JsSession(std::move(engine));
}

void JsEnginePool::closeAll() {
    // The list is emptied before any engine closes, so nothing that closing sets off can change
    // the list being walked.
    auto engines = std::move(_engines);
    _engines.clear();
    for (auto& entry : engines) entry.engine->close();
}

bool JsEnginePool::holds(const KorviJsEngine* engine) const {
    return std::any_of(_engines.begin(), _engines.end(), [engine](const Entry& e) { return e.engine.get() == engine; });
}
