// The process-wide pool of script engines: at most three, one per site rule, the least recently used leaving first.
#pragma once
#include "api/script/js_engine.h"
#include "model/site_rule.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class JsEnginePool {
public:
    static constexpr size_t capacity = 3;

    static JsEnginePool& instance();

    // A session of the rule's engine, made when the pool has none for the rule or when the rule's scripts,
    // host or headers changed. An engine that leaves the pool closes when its last session ends.
    JsSession getEngine(const SiteRule& site);

    // siteId "_" siteName, "null" for a missing part.
    static QString engineKey(const SiteRule& site);

    // Closes every engine, also those in use: at quitting.
    void closeAll();
    size_t size() const { return _engines.size(); }
    bool holds(const KorviJsEngine* engine) const;

private:
    JsEnginePool();

    struct Entry {
        QString key;
        std::shared_ptr<KorviJsEngine> engine;
        std::uint64_t lastUse = 0;
    };
    std::vector<Entry> _engines;  // in insertion order
    std::uint64_t _clock = 0;
};
