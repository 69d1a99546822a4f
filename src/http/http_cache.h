// The HTTP response cache: answers of GET requests kept on disk, served again within a rule's cache time.
#pragma once
#include "http/http_types.h"

#include <map>

class HttpCache {
public:
    static constexpr qint64 defaultLimit = 256ll << 20;

    // Opens the store in `folder`; entries whose cache time has run out are deleted.
    explicit HttpCache(QString folder, qint64 limitBytes = defaultLimit);

    // The stored answer as a 304 response, when the request asks for the cache and a fresh one exists.
    std::optional<HttpResponse> serve(const RequestOptions& request);
    // Stores an answer of a GET request (not one above 399); marks `response` with its key.
    void store(HttpResponse& response);

    // Closes the store; the next use opens it again.
    void close();

    static QString cacheKey(const RequestOptions& request);
    static bool isStale(qint64 responseDateMs, qint64 maxStaleSeconds);

private:
    struct Entry {
        qint64 size = 0;
        qint64 responseDate = 0;             // milliseconds
        std::optional<qint64> maxStaleDate;  // milliseconds
    };
    struct Record {
        HeaderList headers;
        QByteArray content;
        qint64 responseDate = 0;
        std::optional<qint64> maxStaleDate;
        QString url;
    };
    void open();
    QString fileOf(const QString& key) const;
    std::optional<Record> read(const QString& key) const;
    void write(const QString& key, const Record& record);
    void remove(const QString& key);
    void evict();

    QString _folder;
    qint64 _limit;
    bool _open = false;
    std::map<QString, Entry> _entries;
    qint64 _total = 0;
};
