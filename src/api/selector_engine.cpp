#include "api/selector_engine.h"

#include "api/rule_host.h"

namespace {

class Missing : public SelectorEngine {
public:
    int createParser(Kind, const QString&) override { throw HostUnavailable("选择器库尚未就绪"); }
    QStringList select(Kind, int, const QString&) override { throw HostUnavailable("选择器库尚未就绪"); }
    void removeParser(Kind, int) override {}
};

std::unique_ptr<SelectorEngine>& slot() {
    static std::unique_ptr<SelectorEngine> engine = std::make_unique<Missing>();
    return engine;
}

}  // namespace

SelectorEngine& SelectorEngine::current() { return *slot(); }

std::unique_ptr<SelectorEngine> SelectorEngine::install(std::unique_ptr<SelectorEngine> engine) {
    return std::exchange(slot(), engine ? std::move(engine) : std::make_unique<Missing>());
}
