// The debug log of the rule debugger: messages, warnings and errors of rule evaluation, kept only while open.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

struct LogContent {
    std::int64_t time = 0;  // microseconds since the epoch
    QString text;
};

class DebugLog {
public:
    static DebugLog& instance();

    bool open = false;
    std::vector<LogContent> logs, warns, errors;

    void addLog(const QString& text);
    void addWarn(const QString& text);
    void addError(const QString& text);
    void sort();  // newest first
    void clear();
};

inline DebugLog& debugLog() { return DebugLog::instance(); }
