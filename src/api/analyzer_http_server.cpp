/*
 * Keeps texts in memory and answers GET requests for them on a loopback port. start binds the
 * listening socket, or replaces one that no longer accepts connections; add then stores a text
 * under a random path and returns its address; accept and serve read one request per connection,
 * look the path up in _data and close after the reply. The stored texts outlive a restart of the
 * listener, apart from those that clearTimeoutUrl drops for being idle.
 */
#include "api/analyzer_http_server.h"

#include "utils/clock.h"
#include "utils/random.h"

#include <qcoro/qcoroabstractsocket.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <stdexcept>

namespace {
// Requests are a line and a few headers; anything longer is no client of ours.
constexpr qsizetype maxRequest = qsizetype(64) * 1024;
}  // namespace

void AnalyzerHttpServer::HttpItem::updateUseTime() { lastUseTime = Clock::nowMs(); }

AnalyzerHttpServer& AnalyzerHttpServer::instance() {
    static auto* server = new AnalyzerHttpServer;
    return *server;
}

int AnalyzerHttpServer::port() const { return _server ? int(_server->serverPort()) : 0; }

Task<> AnalyzerHttpServer::start() {
    // The first caller does the work, while later ones park a Completion here and get its result
    // or its exception.
    if (_starting) {
        Completion<bool> done;
        _startWaiters.push_back(done);
        co_await done;
        co_return;
    }
    _starting = true;
    std::exception_ptr failure;
    try {
        if (_server && !co_await isAlive()) stop();
        if (!_server) {
            bind();
            clearTimeoutUrl();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _starting = false;
    // _starting is already false and the list is emptied before anyone is woken, so a waiter that
    // calls start again begins a new round without touching this loop.
    for (auto& waiter : std::exchange(_startWaiters, {})) {
        if (failure)
            waiter.fail(failure);
        else
            waiter.complete(true);
    }
    if (failure) std::rethrow_exception(failure);
}

void AnalyzerHttpServer::bind() {
    auto server = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free one, which serverPort reports after listen.
    if (!server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("本地服务启动失败: " + server->errorString().toStdString());
    connect(server.get(), &QTcpServer::newConnection, this, &AnalyzerHttpServer::accept);
    _server = std::move(server);
}

Task<bool> AnalyzerHttpServer::isAlive() {
    if (!_server) co_return false;
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port()));
    const bool connected = co_await qCoro(probe).waitForConnected(std::chrono::milliseconds(500));
    probe.abort();
    co_return connected;
}

void AnalyzerHttpServer::stop() {
    auto server = std::move(_server);
    if (server) server->close();
}

std::optional<QString> AnalyzerHttpServer::add(const QString& text, const QString& extension) {
    if (text.isEmpty()) return std::nullopt;
    QString clean = extension;
    clean.remove(u'\n').remove(u'\t');
    clean = clean.trimmed();
    const QString path = u'/' + Random::code(32) + u'.' + clean;
    _data.insert(path, HttpItem{text, Clock::nowMs()});
    return QStringLiteral("http://localhost:%1%2").arg(port()).arg(path);
}

void AnalyzerHttpServer::clearTimeoutUrl() {
    const std::int64_t now = Clock::nowMs();
    if (now - _lastPurge < purgeGapMs) return;
    _lastPurge = now;
    for (auto it = _data.begin(); it != _data.end();)
        it = now - it->lastUseTime > idleMs ? _data.erase(it) : std::next(it);
}

void AnalyzerHttpServer::accept() {
    if (!_server) return;
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        // A client that goes quiet holds nothing for long.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(_idleTimeout);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Incoming and outgoing bytes restart the countdown, so a slow client that still takes
        // data is not cut off.
        connect(socket, &QTcpSocket::readyRead, idle, qOverload<>(&QTimer::start));
        connect(socket, &QTcpSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
        idle->start();
    }
}

void AnalyzerHttpServer::serve(QTcpSocket* socket) {
    // A request may arrive in several pieces, so the unfinished part waits in a property of the
    // socket until the blank line that ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        if (request.size() > maxRequest)
            socket->abort();
        else
            socket->setProperty("request", request);
        return;
    }
    socket->setProperty("request", QVariant());
    // One reply per connection: later bytes no longer reach serve, while the idle timer keeps its
    // own readyRead connection.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray method = line.value(0);
    QByteArray target = line.value(1);
    // Keys in _data start with the slash and carry no query, so "/abc.m3u8?t=1" is looked up as
    // "/abc.m3u8".
    if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
    int status = 200;
    QByteArray body;
    if (method == "GET") {
        const auto found = _data.find(QString::fromUtf8(QByteArray::fromPercentEncoding(target)));
        if (found == _data.end()) {
            status = 404;
        } else {
            found->updateUseTime();
            body = found->text.toUtf8();
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Closes only after the pending bytes are written; the disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
}
