/*
 * Collects timestamped texts in three lists of one shared log; closing the log only stops
 * additions, and entries stay until clear(). Entries are appended in call order, so newest first
 * holds only after sort().
 */
#include "api/debug_log.h"

#include "utils/clock.h"

#include <algorithm>

namespace {
void add(const DebugLog& log, QList<LogContent>& list, const QString& text) {
    if (log.open) list.append(LogContent{Clock::nowUs(), text});
}
void newestFirst(QList<LogContent>& list) {
    // The sort is not stable: entries with equal times may change places.
    std::sort(list.begin(), list.end(), [](const LogContent& a, const LogContent& b) { return a.time > b.time; });
}
}  // namespace

void DebugLog::addLog(const QString& text) { add(*this, logs, text); }
void DebugLog::addWarn(const QString& text) { add(*this, warns, text); }
void DebugLog::addError(const QString& text) { add(*this, errors, text); }

void DebugLog::sort() {
    newestFirst(errors);
    newestFirst(warns);
    newestFirst(logs);
}

void DebugLog::clear() {
    logs.clear();
    warns.clear();
    errors.clear();
}

DebugLog& debugLog() {
    static DebugLog log;
    return log;
}
