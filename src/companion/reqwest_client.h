// An HTTP client whose transport is the companion library: heads, body chunks and completions routed by request.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

// A failed request, in the library's words; `kind` is one of Companion::failureKinds.
class CompanionHttpError : public std::runtime_error {
public:
    CompanionHttpError(QString kind, QString message, std::optional<QUrl> url)
        : std::runtime_error(message.toStdString()),
          _kind(std::move(kind)),
          _message(std::move(message)),
          _url(std::move(url)) {}
    const QString& kind() const { return _kind; }
    const QString& message() const { return _message; }
    const std::optional<QUrl>& url() const { return _url; }

private:
    QString _kind;
    QString _message;
    std::optional<QUrl> _url;
};

// The body of a streamed response, chunk by chunk, as the library delivers it.
class CompanionBody {
public:
    // The next chunk, or none at the end; a failure after the head is thrown here.
    Task<std::optional<QByteArray>> next();
    Task<QByteArray> readAll();

    void push(QByteArray chunk);
    void fail(std::exception_ptr error);
    void close();
    // The reader has gone: what came is dropped, and so is whatever still comes, until the transfer ends.
    void abandon();

private:
    struct Waiter;
    void wake();
    std::deque<QByteArray> _chunks;
    std::exception_ptr _error;
    bool _closed = false;
    bool _abandoned = false;
    std::coroutine_handle<> _waiter;
};

struct ClientRequest {
    QString method = QStringLiteral("GET");
    QUrl url;
    QList<QPair<QString, QString>> headers;  // in order; repeated names are sent as they are
    QByteArray body;
};

struct StreamedResponse {
    int statusCode = 0;
    qint64 contentLength = -1;
    QList<QPair<QString, QString>> headers;  // every header, repeated ones (Set-Cookie) included
    std::optional<QString> reasonPhrase;
    ClientRequest request;
    std::shared_ptr<CompanionBody> body;
};

class ReqwestClient {
public:
    // The first client of the process starts listening to the library's message stream.
    static ReqwestClient create(bool flag, std::optional<QString> proxy);

    // Sent with every request from now on (whole seconds).
    static void setTimeouts(int connectSeconds, int requestSeconds);

    Task<StreamedResponse> send(ClientRequest request) const;

    static std::optional<QString> reasonPhrase(int statusCode);

private:
    ReqwestClient(bool flag, std::optional<QString> proxy) : _flag(flag), _proxy(std::move(proxy)) {}
    bool _flag;
    std::optional<QString> _proxy;
};
