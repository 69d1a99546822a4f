/*
 * Fetches a picture over HTTP and wraps the answer in a response object for the cache. The
 * request's decryptor id decides at fetch time which wrapper is made, but decryption runs only
 * when content() is awaited. An answer of any status code comes back as a response.
 */
#include "http/image_file_service.h"

#include "http/image_format.h"
#include "http/my_adapter.h"
#include "utils/clock.h"

Task<QByteArray> FileServiceResponse::content() { co_return QByteArray(_response.body); }

std::optional<qint64> FileServiceResponse::contentLength() const {
    bool ok = false;
    // A missing header becomes an empty string, which fails to parse, so absent, malformed and
    // negative lengths all give nullopt.
    const qint64 length = _response.header(u"content-length").value_or(QString()).toLongLong(&ok);
    if (!ok || length < 0) return std::nullopt;
    return length;
}

qint64 FileServiceResponse::validTill() const {
    return _received + ImageFormat::freshSeconds(_response.header(u"cache-control")) * 1000;
}

QString FileServiceResponse::fileExtension() const {
    return ImageFormat::fileExtension(_response.header(u"content-type"));
}

Task<QByteArray> DecryptedResponse::content() {
    // Works on a copy, so the response keeps its body. The object must outlive the awaited task,
    // which reads its members.
    QByteArray bytes = _response.body;
    if (!_claimed && ImageFormat::recognise(bytes)) co_return bytes;
    co_return co_await _decryptor(std::move(bytes), _url);
}

Task<std::unique_ptr<FileServiceResponse>> KorviHttpFileService::get(QString url, HeaderList headers,
                                                                     std::function<void(qint64, qint64)> progress) {
    const std::optional<QString> decryptId = Headers::value(headers, DecryptDispatcher::header);
    Headers::remove(headers, DecryptDispatcher::header);

    RequestOptions request;
    request.url = QUrl(url);
    request.headers = std::move(headers);
    request.h2 = _http2;
    request.onProgress = std::move(progress);

    // The permit stays in the coroutine frame through the fetch. The adapter is made after it, so
    // a request that waited uses the proxy setting of its turn.
    const TaskSlots::Permit permit = co_await _slots.acquire();
    MyAdapter adapter(_switchNetworkAdapter);
    HttpResponse response = co_await adapter.fetch(std::move(request));
    const qint64 received = Clock::nowMs();
    if (decryptId)
        if (auto decryptor = DecryptDispatcher::get(*decryptId))
            co_return std::make_unique<DecryptedResponse>(std::move(response), url, std::move(*decryptor), received,
                                                          DecryptDispatcher::claims(*decryptId, url));
    co_return std::make_unique<FileServiceResponse>(std::move(response), received);
}
