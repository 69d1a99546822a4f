// The local text server: texts that rules produce (playlists by default) served over loopback HTTP under
// secret random addresses, so that a text can stand where an address is expected.
#pragma once
#include "utils/completion.h"
#include "utils/task.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

class AnalyzerHttpServer : public QObject {
public:
    static constexpr std::int64_t idleMs = 1'800'000;  // items unread this long leave at a restart
    static constexpr std::int64_t purgeGapMs = 10'000;

    struct HttpItem {
        QString text;
        std::int64_t lastUseTime = 0;
        void updateUseTime();
    };

    static AnalyzerHttpServer& instance();

    // Completes once a server listens on 127.0.0.1; a server that no longer answers is replaced. Overlapping
    // calls share one bind. Throws when binding fails.
    Task<> start();
    // "http://localhost:<port>/<32 random characters>.<extension>", or none for an empty text. Needs start().
    std::optional<QString> add(const QString& text, const QString& extension);
    Task<bool> isAlive();
    void stop();
    // Drops the items idle for over 30 minutes, at most once every 10 seconds.
    void clearTimeoutUrl();

    int port() const;
    size_t size() const { return size_t(_data.size()); }
    // A connection that neither sends nor takes anything for this long is closed; tests shorten it.
    void setIdleTimeout(std::chrono::milliseconds timeout) { _idleTimeout = timeout; }

private:
    AnalyzerHttpServer() = default;
    void bind();
    void accept();
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> _server;
    QHash<QString, HttpItem> _data;
    std::int64_t _lastPurge = 0;
    std::chrono::milliseconds _idleTimeout{30'000};
    bool _starting = false;
    std::vector<Completion<bool>> _startWaiters;
};
