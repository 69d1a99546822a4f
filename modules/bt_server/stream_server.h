// The loopback HTTP side of the streaming server: adds magnets and serves a torrent's files by range.
#pragma once
#include "torrent_engine.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace BtServer {

class StreamServer {
public:
    explicit StreamServer(TorrentEngine& engine);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Binds 127.0.0.1 on a free port and serves on a thread of its own; returns the port or -1.
    int start();

private:
    bool trustedRequest(const std::string& host, const std::string& origin) const;

    TorrentEngine& _engine;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = -1;
};

}  // namespace BtServer
