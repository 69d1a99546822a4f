// A cpp-httplib server on 127.0.0.1 that serves on a thread of its own while it lives.
#pragma once
#include <httplib.h>
#include <QString>
#include <chrono>
#include <thread>

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& routes() { return _server; }

    // Call once the routes are in place; returns when the server accepts connections.
    void start() {
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void stop() {
        if (!_thread.joinable()) return;
        _server.stop();
        _thread.join();
    }

    int port() const { return _port; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};
