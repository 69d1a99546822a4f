// The libtorrent session of the streaming server: magnets in, torrent metadata and piece data out.
#pragma once
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace BtServer {

// A failure whose text goes back to the caller as it is.
struct EngineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file of a torrent, placed in the torrent's byte space.
struct FileSpan {
    lt::torrent_handle handle;
    lt::file_index_t index{0};
    std::int64_t offset = 0;  // of the file's first byte in the torrent
    std::int64_t size = 0;
    int pieceLength = 0;
    int pieceCount = 0;
};

// A stream's hold on the file it reads: see TorrentEngine::hold.
class ReadHold;

class TorrentEngine {
public:
    // A torrent that no stream has read for `idle` pauses.
    explicit TorrentEngine(std::string dataFolder, std::chrono::milliseconds idle = std::chrono::seconds(30));
    ~TorrentEngine();
    TorrentEngine(const TorrentEngine&) = delete;
    TorrentEngine& operator=(const TorrentEngine&) = delete;

    void addTrackers(const std::vector<std::string>& trackers);

    // Ends every wait for metadata or pieces soon, so that the HTTP side can shut down.
    void stop() { _stopping = true; }

    // Adds the magnet (or finds it when known) and waits up to `limit` for its metadata; throws EngineError.
    // The answer: {"infoHash", "detail": {"Name", "Length", "Files": [{"Length", "Path", "PathUtf8"}]},
    // "files", "length"}, where a Path is the file's path below the torrent's own folder.
    nlohmann::json addMagnet(const std::string& link, std::chrono::milliseconds limit);

    // The file whose path in the torrent, joined by "/", is `name`; none for an unknown torrent or name.
    std::optional<FileSpan> findFile(const std::string& infoHashHex, const std::string& name) const;

    // While a hold lives, its torrent runs and fetches, of its files, only those being read. A torrent is added
    // fetching nothing but its metadata; once no hold has lived for the idle time it pauses, and the next hold
    // resumes it.
    std::shared_ptr<ReadHold> hold(const FileSpan& file);

    // The bytes of one piece, fetched ahead of the others. Waits while `keepWaiting` says so and at most
    // `limit`; none when given up. Pieces after it are asked for as read-ahead.
    std::shared_ptr<const std::vector<char>> readPiece(const FileSpan& file, int piece,
                                                       const std::function<bool()>& keepWaiting,
                                                       std::chrono::milliseconds limit);

private:
    struct PieceWait {
        std::mutex mutex;
        std::condition_variable changed;
        std::shared_ptr<const std::vector<char>> data;
        bool failed = false;
    };
    using PieceKey = std::pair<std::string, int>;  // info hash bytes, piece index

    friend class ReadHold;
    struct Activity {
        lt::torrent_handle handle;
        std::map<int, int> readers;  // by file index, the holds that read it
        std::chrono::steady_clock::time_point idleSince;
        bool paused = false;
    };
    void release(const std::string& key, int file);
    void pauseIdle();
    void pumpAlerts();
    std::vector<std::string> trackers() const;

    std::string _dataFolder;
    lt::session _session;
    mutable std::mutex _mutex;  // guards the members below
    std::vector<std::string> _trackers;
    std::map<PieceKey, std::shared_ptr<PieceWait>> _waits;
    std::map<std::string, Activity> _activity;  // by info hash bytes
    std::chrono::milliseconds _idle;
    std::atomic<bool> _stopping{false};
    std::thread _alerts;
};

class ReadHold {
public:
    ReadHold(TorrentEngine& engine, std::string key, int file) : _engine(engine), _key(std::move(key)), _file(file) {}
    ~ReadHold() { _engine.release(_key, _file); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    TorrentEngine& _engine;
    std::string _key;
    int _file;
};

}  // namespace BtServer
