// The two exported functions of the streaming server; everything else stays inside the module.
#include "bt_server_interface.h"
#include "stream_server.h"
#include "torrent_engine.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

std::mutex running;  // guards the two below
// Declared before the server, which keeps a reference to it, so that the server is destroyed first
// when the module's statics go.
std::unique_ptr<BtServer::TorrentEngine> engine;
std::unique_ptr<BtServer::StreamServer> server;
int port = -1;

// Always returns -1, so callers can return its result directly. With an errorSize of 8, at most 7
// bytes of text are copied and the eighth ends it; without a buffer only the -1 is left.
int fail(const std::string& text, char* error, int errorSize) {
    if (error && errorSize > 0) {
        const std::size_t count = std::min(text.size(), std::size_t(errorSize - 1));
        std::memcpy(error, text.data(), count);
        error[count] = '\0';
    }
    return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int korvi_bt_start(const char* dataFolder, char* error,
                                                                     int errorSize) {
    // Held for the whole start, so a second caller waits and then gets the same port; its own
    // dataFolder is not looked at.
    const std::lock_guard lock(running);
    if (port > 0) return port;
    try {
        if (!dataFolder || !*dataFolder) return fail("缺少数据目录", error, errorSize);
        std::filesystem::create_directories(std::filesystem::u8path(dataFolder));
        engine = std::make_unique<BtServer::TorrentEngine>(dataFolder);
        server = std::make_unique<BtServer::StreamServer>(*engine);
        port = server->start();
        if (port > 0) return port;
        // The server goes before the engine because its destructor still calls the engine. With
        // both gone and port at -1, a later call can try again.
        server.reset();
        engine.reset();
        return fail("无法监听本地端口", error, errorSize);
    } catch (const std::exception& failure) {
        server.reset();
        engine.reset();
        return fail(failure.what(), error, errorSize);
    }
}

extern "C" __attribute__((visibility("default"))) int korvi_bt_add_trackers(const char* trackersJson, char* error,
                                                                            int errorSize) {
    const std::lock_guard lock(running);
    if (!engine) return fail("服务未启动", error, errorSize);
    // With exceptions turned off, malformed JSON gives a discarded value, which the array check
    // below refuses.
    const auto list = nlohmann::json::parse(trackersJson ? trackersJson : "", nullptr, false);
    if (!list.is_array()) return fail("tracker列表不是JSON数组", error, errorSize);
    std::vector<std::string> trackers;
    for (const auto& entry : list) {
        // The engine is called only after the whole list has passed, so one bad entry means that
        // none are added.
        if (!entry.is_string()) return fail("tracker必须是文本", error, errorSize);
        trackers.push_back(entry.get<std::string>());
    }
    try {
        engine->addTrackers(trackers);
        return 0;
    } catch (const std::exception& failure) {
        return fail(failure.what(), error, errorSize);
    }
}
