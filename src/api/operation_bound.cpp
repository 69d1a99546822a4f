#include "api/operation_bound.h"

#include "api/script/js_engine.h"
#include "http/http_settings.h"

namespace {
std::optional<std::chrono::milliseconds>& chosen() {
    static std::optional<std::chrono::milliseconds> bound;
    return bound;
}
}  // namespace

std::chrono::milliseconds OperationControl::bound() {
    if (chosen()) return *chosen();
    // Room for a script's whole time and two requests' whole time: a rule that needs more is stuck.
    return std::min<std::chrono::milliseconds>(KorviJsEngine::limits().wall + 2 * Http::settings().totalTimeout(),
                                               HttpSettings::longestTimeout);
}

void OperationControl::setBound(std::optional<std::chrono::milliseconds> bound) { chosen() = bound; }

QString OperationControl::overrunText() {
    return QStringLiteral("规则操作超过 %1 秒,已中止").arg(double(bound().count()) / 1000);
}
