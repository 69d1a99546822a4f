// The debug log: messages, warnings and errors of rule evaluation and rule scripts, kept while the rule debugger has it
// open.
#pragma once
#include <QList>
#include <QString>
#include <cstdint>

struct LogContent {
    std::int64_t time = 0;  // microseconds since the epoch
    QString text;
};

class DebugLog {
public:
    bool open = false;
    QList<LogContent> logs;
    QList<LogContent> warns;
    QList<LogContent> errors;

    // Each adds only while open.
    void addLog(const QString& text);
    void addWarn(const QString& text);
    void addError(const QString& text);
    void sort();  // each list newest first
    void clear();
};

// The process-wide log; used on the event loop only.
DebugLog& debugLog();
