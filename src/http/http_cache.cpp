/*
 * Keeps each response in a file of its own, made of four magic bytes, a four-byte length, JSON
 * metadata and the raw body. _entries mirrors the folder with sizes and dates, and _total is the
 * sum of those sizes, so write and remove must change both together. store writes records and
 * serve reads them back, both opening the index first if it is closed. Once a record is indexed,
 * evict deletes those with the oldest response date until the total fits the limit.
 */
#include "http/http_cache.h"

#include "platform/folders.h"
#include "utils/clock.h"
#include "utils/hash.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>
#include <nlohmann/json.hpp>

namespace {

const QUuid urlNamespace(u"6ba7b811-9dad-11d1-80b4-00c04fd430c8"_qs);
constexpr char magic[] = "KVC1";
// From this size on a record is written to disk beside the event loop.
constexpr qsizetype largeRecord = qsizetype(1) << 20;

bool fromNetworkStatus(int status) {
    return status == 200 || status == 203 || status == 301 || status == 304 || status == 302 || status == 307 ||
           status == 404 || status == 405 || status == 501;
}

// Each listed header that newer carries replaces its cached values as a group; one that newer
// lacks keeps its cached values, and headers outside this list stay untouched.
void updateHeaders(HeaderList& cached, const HeaderList& newer) {
    for (const QString& name : {u"cache-control"_qs, u"date"_qs, u"etag"_qs, u"last-modified"_qs, u"expires"_qs,
                                u"content-location"_qs, u"vary"_qs}) {
        const QStringList values = Headers::values(newer, name);
        if (values.isEmpty()) continue;
        Headers::remove(cached, name);
        for (const QString& value : values) cached.append({name, value});
    }
}

}  // namespace

HttpCache::HttpCache(QString folder, qint64 limitBytes) : _folder(std::move(folder)), _limit(limitBytes) { open(); }

QString HttpCache::cacheKey(const RequestOptions& request) {
    QString name = request.url.toString(QUrl::FullyEncoded) + u'-' + request.method.toUpper() +
                   QString::number(recordIdHash(request.bodyText()));
    // Requests that differ in a header (a login cookie, a token) never share an answer. The names are
    // compared without case and the order is free; a request without headers keeps the key it always had.
    if (!request.headers.isEmpty()) {
        QStringList lines;
        for (const auto& [header, value] : request.headers) lines << header.toLower() + u':' + value;
        lines.sort();
        name += u'-' + QString::number(recordIdHash(lines.join(u'\n')));
    }
    // A version 5 UUID depends only on the namespace and the name, so the same text gives the same
    // key again, in a form fit for a file name.
    return QUuid::createUuidV5(urlNamespace, name.toUtf8()).toString(QUuid::WithoutBraces);
}

bool HttpCache::isStale(qint64 responseDateMs, qint64 maxStaleSeconds) {
    // The age is cut to whole seconds: with a limit of 10, an age of 10.9 s counts as 10 and is
    // fresh, while 11 s is stale.
    return maxStaleSeconds < (Clock::nowMs() - responseDateMs) / 1000;
}

void HttpCache::open() {
    if (_open) return;
    Folders::ensurePrivate(_folder);
    _entries.clear();
    _total = 0;
    const qint64 now = Clock::nowMs();
    const QDir dir(_folder);
    for (const QString& name : dir.entryList({u"*.cache"_qs}, QDir::Files)) {
        const QString key = name.chopped(6);
        const auto record = read(key);
        // A record without maxStaleDate does not run out here and is indexed whatever its age.
        if (!record || (record->maxStaleDate && *record->maxStaleDate < now)) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        const qint64 size = QFileInfo(dir.filePath(name)).size();
        _entries[key] = Entry{size, record->responseDate, record->maxStaleDate};
        _total += size;
    }
    _open = true;
}

// Only the index is dropped; the files stay, and the next serve or store that needs it rebuilds it
// from them.
void HttpCache::close() {
    _open = false;
    _entries.clear();
    _total = 0;
}

QString HttpCache::fileOf(const QString& key) const { return QDir(_folder).filePath(key + u".cache"_qs); }

std::optional<HttpCache::Record> HttpCache::read(const QString& key) const {
    QFile file(fileOf(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = file.readAll();
    if (!all.startsWith(magic) || all.size() < 8) return std::nullopt;
    // Lowest byte first: 2C 01 00 00 is 44 + 256 = 300. The quint8 step keeps bytes above 127 from
    // turning negative.
    const quint32 metaLength = quint32(quint8(all[4])) | quint32(quint8(all[5])) << 8 | quint32(quint8(all[6])) << 16 |
                               quint32(quint8(all[7])) << 24;
    // sliced needs its range to lie inside the array, so a truncated file is refused first.
    if (qsizetype(metaLength) > all.size() - 8) return std::nullopt;
    try {
        const auto meta = nlohmann::json::parse(all.sliced(8, metaLength).toStdString());
        Record record;
        for (const auto& pair : meta.at("headers"))
            record.headers.append({QString::fromStdString(pair.at(0).get<std::string>()),
                                   QString::fromStdString(pair.at(1).get<std::string>())});
        record.responseDate = meta.at("responseDate").get<qint64>();
        if (!meta.at("maxStaleDate").is_null()) record.maxStaleDate = meta.at("maxStaleDate").get<qint64>();
        record.url = QString::fromStdString(meta.at("url").get<std::string>());
        record.content = all.sliced(8 + metaLength);
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void HttpCache::write(const QString& key, const Record& record) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : record.headers) headers.push_back({name.toStdString(), value.toStdString()});
    const nlohmann::json meta = {
        {"url", record.url.toStdString()},
        {"responseDate", record.responseDate},
        {"maxStaleDate", record.maxStaleDate ? nlohmann::json(*record.maxStaleDate) : nlohmann::json()},
        {"headers", headers}};
    const QByteArray metaText = QByteArray::fromStdString(meta.dump());
    QByteArray head(magic, 4);
    const quint32 length = quint32(metaText.size());
    for (int i = 0; i < 4; ++i) head.append(char(length >> (8 * i)));
    head += metaText;
    const qsizetype size = head.size() + record.content.size();
    // The lambda owns copies of path, head and content, as it may run on a pool thread after this
    // call has returned.
    const auto save = [path = fileOf(key), head, content = record.content] {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
               file.write(content) == content.size() && file.commit();
    };
    if (record.content.size() >= largeRecord) {
        // A large page is written beside the event loop; until it is on disk, a lookup finds nothing and asks
        // the network again.
        QThreadPool::globalInstance()->start(save);
    } else if (!save()) {
        return;
    }
    // A replaced record's size leaves the total first, or the key would count twice.
    if (const auto it = _entries.find(key); it != _entries.end()) _total -= it->second.size;
    _entries[key] = Entry{size, record.responseDate, record.maxStaleDate};
    _total += size;
    evict();
}

void HttpCache::remove(const QString& key) {
    const auto it = _entries.find(key);
    if (it != _entries.end()) {
        _total -= it->second.size;
        _entries.erase(it);
    }
    QFile::remove(fileOf(key));
}

void HttpCache::evict() {
    while (_total > _limit && !_entries.empty()) {
        const auto oldest = std::min_element(_entries.begin(), _entries.end(), [](const auto& a, const auto& b) {
            return a.second.responseDate < b.second.responseDate;
        });
        // The key is copied because remove still uses its argument after erasing the map node that
        // holds it.
        remove(QString(oldest->first));
    }
}

std::optional<HttpResponse> HttpCache::serve(const RequestOptions& request) {
    if (request.cacheTime == -1) return std::nullopt;  // no-cache
    open();
    const QString key = cacheKey(request);
    if (!_entries.count(key)) return std::nullopt;
    const auto record = read(key);
    // The present request's cacheTime decides, not the stored maxStaleDate: a record kept for 3600
    // s is removed when a request that allows 60 s finds it 61 s old. Zero removes it whatever its
    // age.
    if (!record || request.cacheTime == 0 || isStale(record->responseDate, request.cacheTime)) {
        remove(key);
        return std::nullopt;
    }
    HttpResponse response;
    response.statusCode = 304;
    response.headers = record->headers;
    response.body = record->content;
    response.request = request;
    response.finalUrl = request.url;
    response.cacheKey = key;
    response.fromNetwork = false;
    return response;
}

void HttpCache::store(HttpResponse& response) {
    // A cacheKey marks a response that came from the cache or was stored already.
    if (response.cacheKey || response.request.method.toUpper() != u"GET") return;
    open();
    const QString key = cacheKey(response.request);
    if (response.request.cacheTime == -1) remove(key);
    if (response.statusCode == 304) {
        // A 304 carries no body, so the content comes from the stored record, with its headers
        // refreshed.
        if (auto cached = read(key)) {
            updateHeaders(cached->headers, response.headers);
            response.headers = cached->headers;
            response.body = cached->content;
        }
    }
    // An error answer is not kept, so that it never comes back from the cache.
    if (response.statusCode > 399) return;
    Record record;
    record.headers = response.headers;
    record.content = response.body;
    record.responseDate = Clock::nowMs();
    // An answer to a request with -1 is still kept, without an end date, for later requests that
    // do set a cache time. Otherwise 60 at 1,000,000 ms gives 1,060,000; the cast comes before the
    // product because 30 days in milliseconds exceed a 32-bit int.
    if (response.request.cacheTime != -1)
        record.maxStaleDate = record.responseDate + qint64(response.request.cacheTime) * 1000;
    record.url = response.request.url.toString();
    write(key, record);
    response.cacheKey = key;
    response.fromNetwork = fromNetworkStatus(response.statusCode);
}
