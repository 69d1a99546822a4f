#include "http/qt_transport.h"

#include "http/http_failure.h"
#include "http/http_settings.h"
#include "utils/completion.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <limits>

namespace {

using Kind = HttpRequestFailure::Kind;

constexpr qint64 readBuffer = qint64(1) << 20;

HttpRequestFailure failureOf(QNetworkReply* reply, bool certificateRefused) {
    const QString message = reply->errorString();
    switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::UnknownProxyError:
            return HttpRequestFailure(Kind::ConnectionError, message,
                                      HttpRequestFailure::Cause{HttpRequestFailure::Cause::Type::Socket, message});
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError: return HttpRequestFailure(Kind::ConnectionTimeout, message);
        case QNetworkReply::SslHandshakeFailedError:
            if (certificateRefused) return HttpRequestFailure(Kind::BadCertificate, message);
            return HttpRequestFailure(Kind::Other, message,
                                      HttpRequestFailure::Cause{HttpRequestFailure::Cause::Type::Tls, message});
        case QNetworkReply::OperationCanceledError: return HttpRequestFailure(Kind::Cancelled, message);
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError: return HttpRequestFailure(Kind::BadResponse, message);
        default: return HttpRequestFailure(Kind::Other, message);
    }
}

}  // namespace

Task<TransportResponse> QtTransport::fetch(RequestOptions options) {
    const QString scheme = options.url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        throw HttpRequestFailure(Kind::Other, u"不支持的地址: "_qs + options.url.toString());

    // One manager per request: nothing, no connection and no cookie, is shared between requests.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setCookieJar(nullptr);
    if (_proxy)
        manager.setProxy(QNetworkProxy(
            _proxy->kind == ProxyAddress::Kind::Socks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
            _proxy->host, _proxy->port));
    else
        manager.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(options.url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, _http2);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The body's own cap counts the unpacked bytes, with its message; Qt's ratio check would pass a
    // bomb off as an answer of status 200.
    request.setDecompressedSafetyCheckThreshold(-1);
    for (const auto& [name, value] : options.headers) {
        // Qt decompresses only what it asked for itself, so the rule's Accept-Encoding gives way to Qt's.
        if (name.compare(u"accept-encoding", Qt::CaseInsensitive) == 0) continue;
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }

    const QByteArray body = options.bodyBytes();
    const QByteArray method = options.method.toUpper().toUtf8();
    QNetworkReply* reply = nullptr;
    if (method == "GET" && body.isEmpty())
        reply = manager.get(request);
    else if (method == "HEAD")
        reply = manager.head(request);
    else
        reply = manager.sendCustomRequest(request, method, body);

    bool sent = false;
    std::optional<Kind> timedOut;
    bool certificateRefused = false;
    // A copy: the request keeps the settings it began with, whatever the settings page does meanwhile.
    const HttpSettings settings = Http::settings();  // NOLINT(performance-unnecessary-copy-initialization)
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = sent ? Kind::ReceiveTimeout : Kind::ConnectionTimeout;
        reply->abort();
    });
    timer.start(settings.connectTimeout);
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, [&] {
        sent = true;
        timer.start(settings.receiveTimeout);
    });
    // The receive time-out counts from the last data that came in.
    QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&] {
        if (sent) timer.start(settings.receiveTimeout);
    });
    // The whole transfer ends by the deadline, however slowly its body trickles in.
    QTimer overall;
    overall.setSingleShot(true);
    if (!options.deadline.isForever()) {
        QObject::connect(&overall, &QTimer::timeout, reply, [&] {
            timedOut = sent ? Kind::ReceiveTimeout : Kind::ConnectionTimeout;
            reply->abort();
        });
        overall.start(std::chrono::milliseconds(std::max<qint64>(0, options.deadline.remainingTime())));
    }
    // The body is taken as it comes, through a bounded read buffer: Qt's network thread reads on only as fast
    // as this takes, so a flood waits in the socket, not in memory. The cap counts the unpacked bytes.
    reply->setReadBufferSize(readBuffer);
    QByteArray received;
    bool tooLarge = false;
    const qint64 largest = options.largestBody.value_or(std::numeric_limits<qint64>::max());
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (tooLarge) return;
        const qint64 available = reply->bytesAvailable(), room = largest - received.size();
        received += reply->read(room < available ? room + 1 : available);  // one byte past the cap tells
        if (received.size() <= largest) return;
        tooLarge = true;
        received.clear();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64, qint64 total) {
        if (tooLarge || total <= largest) return;
        tooLarge = true;
        reply->abort();
    });
    if (options.onProgress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress = options.onProgress](qint64 received, qint64 total) { progress(received, total); });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&](const QList<QSslError>&) { certificateRefused = true; });

    Completion<bool> finished;
    // Queued, so that the frame (and the timer in it) never goes while a signal of its own is being emitted.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete(true); },
        Qt::QueuedConnection);
    co_await finished;
    timer.stop();
    overall.stop();
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) throw HttpRequestFailure(*timedOut, u"请求超时: "_qs + options.url.toString());
    if (tooLarge) throw HttpRequestFailure::bodyTooLarge(*options.largestBody);
    // Qt reports a status of 400 and above as an error of content or server; that answer is a response.
    // Any other error (a cut body, a failed decompression) fails the request whatever the status.
    const int code = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    const bool statusError =
        code >= 400 && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
                        error >= QNetworkReply::InternalServerError);
    if (error != QNetworkReply::NoError && !statusError) throw failureOf(reply, certificateRefused);

    TransportResponse response;
    response.statusCode = status.toInt();
    response.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromUtf8(name).toLower();
        if (key == u"set-cookie") {
            // Qt joins repeated Set-Cookie lines with line feeds; each stays a header of its own.
            for (const QByteArray& line : value.split('\n'))
                if (!line.isEmpty()) response.headers.append({key, QString::fromUtf8(line)});
        } else {
            response.headers.append({key, QString::fromUtf8(value)});
        }
    }
    received += reply->readAll();
    response.body = std::move(received);
    co_return response;
}
