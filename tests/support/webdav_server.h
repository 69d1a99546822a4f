// A WebDAV server on loopback for tests: rclone serve webdav over a scratch folder, with one account.
#pragma once
#include "support/wait_until.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

class WebDavServer {
public:
    static constexpr const char* account = "reader";
    static constexpr const char* password = "open-sesame";

    WebDavServer() {
        // Listening on port 0 makes the system choose a free port. The probe notes the number and
        // closes, since rclone could not bind the port while the probe held it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        _port = probe.serverPort();
        probe.close();
        _process.start(QStringLiteral("rclone"),
                       {QStringLiteral("serve"), QStringLiteral("webdav"), _root.path(), QStringLiteral("--addr"),
                        QStringLiteral("127.0.0.1:%1").arg(_port), QStringLiteral("--user"),
                        QString::fromLatin1(account), QStringLiteral("--pass"), QString::fromLatin1(password)});
        // Ready means that something accepts a TCP connection on the port. If rclone is not
        // installed or fails to start, the attempts go on until waitUntil gives up after its
        // default ten seconds, and ready() stays false.
        _ready = waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(_port));
            return socket.waitForConnected(100);
        });
    }
    ~WebDavServer() { stop(); }
    WebDavServer(const WebDavServer&) = delete;
    WebDavServer& operator=(const WebDavServer&) = delete;

    bool ready() const { return _ready; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_port); }
    QString root() const { return _root.path(); }
    void stop() {
        // A test may stop the server early; the destructor's second call then ends here.
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        _process.waitForFinished(5000);
    }

private:
    // Declared before the process, so the folder is removed only after the process object is gone.
    QTemporaryDir _root;
    int _port = 0;
    QProcess _process;
    bool _ready = false;
};
