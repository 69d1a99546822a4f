// The network picture cache: one manager per pair of transport switches, all sharing one store on disk.
#pragma once
#include "http/image_file_service.h"

#include <QImage>
#include <QSize>
#include <map>

class KorviCacheManager {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // The manager of the two switches, made on first use and kept for the process.
    static KorviCacheManager& instance(bool switchNetworkAdapter, bool http2);
    static QString key(bool switchNetworkAdapter, bool http2);  // "false_true": plain transport, HTTP/2

    // Empties the store shared by every manager, files included.
    static Task<> clean();

    // The picture of `url`, decoded off the event loop at `size` by `mode` (see ImageDecode::decodedSize).
    // A fresh stored picture is read from disk; otherwise it is fetched with `headers`, and only bytes that
    // decode as a picture are stored. A stale picture is shown when it cannot be fetched again.
    Task<QImage> image(QString url, HeaderList headers, QSize size, Qt::AspectRatioMode mode, Progress progress = {});

private:
    KorviCacheManager(bool switchNetworkAdapter, bool http2) : _service(switchNetworkAdapter, http2) {}

    struct Fetched {
        bool notModified = false;  // the stored picture still holds
        QByteArray bytes;
        QImage image;  // decoded at the size of the view that started the fetch
        QSize size;
        Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
    };
    struct Download;
    Task<Fetched> fetch(QString url, HeaderList headers, std::optional<QString> eTag, QSize size,
                        Qt::AspectRatioMode mode, Progress progress);
    Task<Fetched> download(QString url, HeaderList headers, std::optional<QString> eTag, QSize size,
                           Qt::AspectRatioMode mode);

    KorviHttpFileService _service;
    // Views that ask for an address already on its way wait for that one download.
    std::map<QString, std::shared_ptr<Download>> _downloads;
};
