#include "utils/debug_log.h"

#include "utils/clock.h"

#include <algorithm>

DebugLog& DebugLog::instance() {
    static DebugLog log;
    return log;
}

void DebugLog::addLog(const QString& text) {
    if (open) logs.push_back({Clock::nowUs(), text});
}
void DebugLog::addWarn(const QString& text) {
    if (open) warns.push_back({Clock::nowUs(), text});
}
void DebugLog::addError(const QString& text) {
    if (open) errors.push_back({Clock::nowUs(), text});
}

void DebugLog::sort() {
    const auto newestFirst = [](const LogContent& a, const LogContent& b) { return a.time > b.time; };
    std::sort(errors.begin(), errors.end(), newestFirst);
    std::sort(warns.begin(), warns.end(), newestFirst);
    std::sort(logs.begin(), logs.end(), newestFirst);
}

void DebugLog::clear() {
    logs.clear();
    warns.clear();
    errors.clear();
}
