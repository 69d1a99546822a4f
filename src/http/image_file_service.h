// The file service of the image cache: fetches one picture and hands its bytes through the screen's decryptor.
#pragma once
#include "http/decrypt_dispatcher.h"
#include "http/http_types.h"
#include "utils/task_slots.h"

#include <memory>

// What the cache reads of one fetched picture.
class FileServiceResponse {
public:
    FileServiceResponse(HttpResponse response, qint64 receivedMs)
        : _response(std::move(response)), _received(receivedMs) {}
    virtual ~FileServiceResponse() = default;

    // The body as it arrived.
    virtual Task<QByteArray> content();
    std::optional<qint64> contentLength() const;
    int statusCode() const { return _response.statusCode; }
    // The receive time plus the age that cache-control gives; milliseconds since the epoch.
    qint64 validTill() const;
    std::optional<QString> eTag() const { return _response.header(u"etag"); }
    QString fileExtension() const;

protected:
    HttpResponse _response;
    qint64 _received;
};

// The response when the request named a registered decryptor: a body that is no recognised picture or
// document format, or any body of an address the decryptor claims, is replaced by what it makes of it.
class DecryptedResponse : public FileServiceResponse {
public:
    DecryptedResponse(HttpResponse response, QString url, ImageDecryptor decryptor, qint64 receivedMs,
                      bool claimed = false)
        : FileServiceResponse(std::move(response), receivedMs),
          _url(std::move(url)),
          _decryptor(std::move(decryptor)),
          _claimed(claimed) {}
    Task<QByteArray> content() override;

private:
    QString _url;
    ImageDecryptor _decryptor;
    bool _claimed;
};

class KorviHttpFileService {
public:
    static constexpr int concurrentFetches = 10;

    KorviHttpFileService(bool switchNetworkAdapter, bool http2)
        : _switchNetworkAdapter(switchNetworkAdapter), _http2(http2), _slots(concurrentFetches) {}

    // A GET through the HTTP layer, with the stored proxy and time-outs. The "x-decrypt-id" header is taken
    // out before sending; `progress` hears the body arrive.
    Task<std::unique_ptr<FileServiceResponse>> get(QString url, HeaderList headers,
                                                   std::function<void(qint64, qint64)> progress = {});

private:
    bool _switchNetworkAdapter;
    bool _http2;
    TaskSlots _slots;
};
