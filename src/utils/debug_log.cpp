#include "utils/debug_log.h"

#include "utils/clock.h"
#include "utils/stable_sort.h"

#include <algorithm>

DebugLog& DebugLog::instance() {
    static DebugLog log;
    return log;
}

namespace {
QString droppedText(std::size_t dropped) { return QStringLiteral("……已省略较早的 %1 条记录").arg(dropped); }
}  // namespace

void DebugLog::add(std::vector<LogContent>& list, std::size_t& dropped, const QString& text) {
    list.push_back({Clock::nowUs(), text});
    const std::size_t notes = dropped > 0 ? 1 : 0;
    // Trimmed a quarter at a time, so that a long run costs a constant per entry.
    if (list.size() - notes <= kept + kept / 4) return;
    const QString note = droppedText(dropped);
    std::erase_if(list, [&](const LogContent& entry) { return notes && entry.text == note; });
    stableSort(list, [](const LogContent& a, const LogContent& b) { return a.time < b.time; });
    const std::size_t excess = list.size() - kept;
    list.erase(list.begin(), list.begin() + std::ptrdiff_t(excess));
    dropped += excess;
    list.insert(list.begin(), {list.front().time - 1, droppedText(dropped)});
}

void DebugLog::addLog(const QString& text) {
    if (open) add(logs, _dropped.logs, text);
}
void DebugLog::addWarn(const QString& text) {
    if (open) add(warns, _dropped.warns, text);
}
void DebugLog::addError(const QString& text) {
    if (!open) return;
    ++errorsAdded;
    add(errors, _dropped.errors, text);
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
    _dropped = {};
}
