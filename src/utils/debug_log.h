// The debug log of the rule debugger: messages, warnings and errors of rule evaluation, kept only while open.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

struct LogContent {
    std::int64_t time = 0;  // microseconds since the epoch
    QString text;
};

class DebugLog {
public:
    static DebugLog& instance();

    // Each list keeps this many entries: the oldest go, and one line in their place says how many.
    static constexpr std::size_t kept = 5000;

    bool open = false;
    std::vector<LogContent> logs, warns, errors;
    std::uint64_t errorsAdded = 0;  // ever, whatever the lists still keep

    void addLog(const QString& text);
    void addWarn(const QString& text);
    void addError(const QString& text);
    void sort();  // newest first
    void clear();

private:
    struct Dropped {
        std::size_t logs = 0, warns = 0, errors = 0;
    } _dropped;
    static void add(std::vector<LogContent>& list, std::size_t& dropped, const QString& text);
};

inline DebugLog& debugLog() { return DebugLog::instance(); }
