// Real peers on 127.0.0.1 for the HTTP tests: a cpp-httplib server, nghttpd, tinyproxy and microsocks.
#pragma once
#include "support/loopback_server.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

quint16 freePort();

// A program that serves on a port while this object lives.
class Peer {
public:
    Peer(const QString& program, const QStringList& arguments, quint16 port);
    ~Peer();
    bool ready() const { return _ready; }

private:
    QProcess _process;
    bool _ready = false;
};

// The HTTP server of the test table; its handlers are listed in loopback.cpp.
class TestServer {
public:
    TestServer();
    ~TestServer();
    quint16 port() const { return _port; }
    QString url(const QString& path) const;
    int hits(const QString& path) const;

private:
    std::unique_ptr<LoopbackServer> _server;
    quint16 _port = 0;
    std::mutex _mutex;
    std::condition_variable _released;
    bool _stopping = false;
};

// A certificate authority of the test, a server certificate it signed, and one that nobody signed.
struct Certificates {
    explicit Certificates(const QString& folder);
    QString caCert, serverKey, serverCert, strangerKey, strangerCert;
    bool ok = false;
};
