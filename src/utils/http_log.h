// The HTTP log of one rule-debugger run: requests and responses, kept only while it is open.
#pragma once
#include <QList>
#include <QString>
#include <utility>
#include <vector>

class HttpLog {
public:
    using TextMap = std::vector<std::pair<QString, QString>>;  // in order

    static HttpLog& instance();

    bool open = false;
    std::vector<TextMap> urls;
    std::vector<TextMap> requestHeaders;
    std::vector<TextMap> responseHeaders;
    std::vector<int> statusCodes;

    void clear(bool openAfter = true);
    QString getUrls() const;
    QString getOriginalRequest() const;
    QString getCurrentRequest() const;
    QString getOriginalResponse() const;
    QString getCurrentResponse() const;
    QString getOriginalStatusCode() const;
    QString getCurrentStatusCode() const;

    // Indented JSON as the debugger shows it: two tabs per level, a blank after each colon.
    static QString indented(const TextMap& map);
};

inline HttpLog& httpLog() { return HttpLog::instance(); }
