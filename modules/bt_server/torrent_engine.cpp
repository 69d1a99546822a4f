/*
 * Runs a libtorrent session, turning magnet links into file lists and single pieces into byte
 * buffers. Caller threads add magnets, find files, take holds and read pieces, while one
 * background thread drains the session's alerts and pauses idle torrents. A read leaves a shared
 * wait record under its torrent and piece, asks libtorrent for the piece, then sleeps until the
 * alert thread fills that record. Files are found by the names that adding the magnet returned,
 * and a hold should be taken before reading, because a torrent is added with its files unwanted.
 * One mutex guards the trackers, the wait records and the reader counts, and it is released before
 * a wait record's own mutex is taken.
 */
#include "torrent_engine.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>

namespace BtServer {

namespace {

constexpr int readAhead = 4;  // pieces asked for after the one being read

// Two lower-case digits per byte, high half first: 0x3f becomes "3" then "f". A 20-byte hash gives
// 40 characters, the form that findFile compares with.
std::string toHex(const lt::sha1_hash& hash) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : hash) {
        text += digits[(std::uint8_t(byte) >> 4) & 0xf];
        text += digits[std::uint8_t(byte) & 0xf];
    }
    return text;
}

// For a torrent with a v2 hash this is that hash cut to 20 bytes, otherwise the v1 hash. Map keys,
// lookups and the hash given to callers go through it or the same get_best, so they agree on one
// identity.
lt::sha1_hash bestHash(const lt::torrent_handle& handle) { return handle.info_hashes().get_best(); }

// The path of a file below the torrent's own folder, as parts: a torrent of many files keeps them in a
// folder named after it, which is left out here; a torrent of one file is just its name.
std::vector<std::string> pathParts(const lt::file_storage& files, lt::file_index_t index) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : files.file_path(index)) {
        // Both separators split, so the parts come out alike whichever one the platform's paths
        // use.
        if (c == '/' || c == '\\') {
            // Empty parts are dropped, so a doubled or leading separator adds nothing. The clear
            // that follows is needed because a moved-from string has no specified content.
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    // "Show/S1/a.mkv" becomes {"S1", "a.mkv"}, while the lone part of "a.mkv" stays.
    if (parts.size() > 1) parts.erase(parts.begin());
    return parts;
}

// Puts "/" between parts on any platform: {"S1", "a.mkv"} gives "S1/a.mkv". addMagnet reports this
// text and findFile compares with it, so a change here alters the names that callers send back.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "/") + part;
    return text;
}

// Pad files are filler that aligns the next file to a piece boundary. They are hidden from callers
// but still occupy bytes and an index, so the offsets and indices of real files count them.
bool isPad(const lt::file_storage& files, lt::file_index_t index) {
    return bool(files.file_flags(index) & lt::file_storage::flag_pad_file);
}

}  // namespace

TorrentEngine::TorrentEngine(std::string dataFolder, std::chrono::milliseconds idle)
    : _dataFolder(std::move(dataFolder)),
      _session([] {
          // Built inside the initialiser because the session takes its settings as it is
          // constructed.
          lt::settings_pack pack;
          // Port 0 lets the system choose a free port, on IPv4 and IPv6 alike.
          pack.set_str(lt::settings_pack::listen_interfaces, "0.0.0.0:0,[::]:0");
          // The storage category is the one read_piece_alert belongs to, which pumpAlerts turns
          // into finished reads.
          pack.set_int(lt::settings_pack::alert_mask,
                       lt::alert_category::error | lt::alert_category::storage | lt::alert_category::status);
          pack.set_bool(lt::settings_pack::enable_lsd, false);
          pack.set_bool(lt::settings_pack::enable_upnp, false);
          pack.set_bool(lt::settings_pack::enable_natpmp, false);
          pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
          // A torrent that wants nothing drops its seeds; once a file is played it must reach them again at once,
          // not after the minute that the session waits by default before it calls a peer again.
          pack.set_int(lt::settings_pack::min_reconnect_time, 1);
          return lt::session_params(std::move(pack));
      }()),
      _idle(idle) {
    // Started in the body, when the members that the thread uses have been constructed.
    _alerts = std::thread([this] { pumpAlerts(); });
}

// The alert thread uses the session, the mutex and the maps, so it has to end before they are
// destroyed. It sees the flag after its current wait of at most 100 ms and the work of that round.
TorrentEngine::~TorrentEngine() {
    _stopping = true;
    _alerts.join();
}

// Remembers the trackers for torrents added later and also gives them to those already in the
// session. The lock covers only the list and is dropped before the session is called.
void TorrentEngine::addTrackers(const std::vector<std::string>& trackers) {
    {
        const std::lock_guard lock(_mutex);
        for (const auto& tracker : trackers)
            if (std::find(_trackers.begin(), _trackers.end(), tracker) == _trackers.end()) _trackers.push_back(tracker);
    }
    for (const lt::torrent_handle& handle : _session.get_torrents())
        for (const auto& tracker : trackers) handle.add_tracker(lt::announce_entry(tracker));
}

// Returns a copy, so addMagnet can walk the list without holding the lock.
std::vector<std::string> TorrentEngine::trackers() const {
    const std::lock_guard lock(_mutex);
    return _trackers;
}

nlohmann::json TorrentEngine::addMagnet(const std::string& link, std::chrono::milliseconds limit) {
    lt::error_code error;
    lt::add_torrent_params params = lt::parse_magnet_uri(link, error);
    if (error) throw EngineError("磁力链接无效: " + error.message());
    // A magnet for a known torrent reuses its handle, so its save path, flags and trackers stay as
    // they were.
    lt::torrent_handle handle = _session.find_torrent(params.info_hashes.get_best());
    if (!handle.is_valid()) {
        params.save_path = _dataFolder;
        // Started at once rather than when the session's queue next comes round: someone waits for it.
        params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
        // Of a torrent only the files that are played are fetched (see hold).
        params.flags |= lt::torrent_flags::default_dont_download;
        // The magnet's own trackers stay first; the remembered ones follow, without duplicates.
        for (const auto& tracker : trackers())
            if (std::find(params.trackers.begin(), params.trackers.end(), tracker) == params.trackers.end())
                params.trackers.push_back(tracker);
        handle = _session.add_torrent(std::move(params), error);
        if (error) throw EngineError("无法添加磁力: " + error.message());
    }

    // The limit covers only the wait for metadata. When it runs out the torrent stays in the
    // session, so a later call with the same magnet finds it and carries on waiting.
    const auto until = std::chrono::steady_clock::now() + limit;
    std::shared_ptr<const lt::torrent_info> info;
    // Polls every 50 ms, which also bounds how long a stop or a torrent error goes unnoticed.
    // Metadata already present skips the loop, even with a limit of zero.
    while (!(info = handle.torrent_file())) {
        const lt::torrent_status status = handle.status({});
        if (status.errc) throw EngineError("磁力解析失败: " + status.errc.message());
        if (std::chrono::steady_clock::now() >= until || _stopping) throw EngineError("获取种子信息超时");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    {
        // Idle from now until a stream reads it; a known torrent keeps its state.
        const std::lock_guard lock(_mutex);
        // Entering the torrent here lets pauseIdle pause it even if no stream ever opens it.
        // try_emplace leaves an existing entry alone, so repeating a magnet neither resets reader
        // counts nor prolongs the idle time.
        auto [activity, added] = _activity.try_emplace(bestHash(handle).to_string());
        if (added) {
            activity->second.handle = handle;
            activity->second.idleSince = std::chrono::steady_clock::now();
        }
    }

    const lt::file_storage& storage = info->files();
    nlohmann::json files = nlohmann::json::array();
    nlohmann::json names = nlohmann::json::array();
    std::int64_t total = 0;  // of the files, without the padding between them
    for (const lt::file_index_t index : storage.file_range()) {
        if (isPad(storage, index)) continue;
        total += storage.file_size(index);
        const auto parts = pathParts(storage, index);
        files.push_back({{"Length", storage.file_size(index)}, {"Path", parts}, {"PathUtf8", parts}});
        names.push_back(joined(parts));
    }
    return {{"infoHash", toHex(bestHash(handle))},
            {"detail", {{"Name", info->name()}, {"Length", total}, {"Files", files}}},
            {"files", names},
            {"length", total}};
}

// The hash matches in either letter case, the name only exactly. A torrent whose metadata has not
// arrived gives none, just as an unknown one does.
std::optional<FileSpan> TorrentEngine::findFile(const std::string& infoHashHex, const std::string& name) const {
    std::string lower = infoHashHex;
    // Taking the character as unsigned char matters: std::tolower is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const lt::torrent_handle& handle : _session.get_torrents()) {
        if (toHex(bestHash(handle)) != lower) continue;
        const auto info = handle.torrent_file();
        if (!info) return std::nullopt;
        const lt::file_storage& storage = info->files();
        for (const lt::file_index_t index : storage.file_range()) {
            // Pad files are passed over before the name is compared, so they cannot be opened by
            // name.
            if (isPad(storage, index) || joined(pathParts(storage, index)) != name) continue;
            return FileSpan{handle,
                            index,
                            storage.file_offset(index),
                            storage.file_size(index),
                            storage.piece_length(),
                            storage.num_pieces()};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Counts the reader, wakes the torrent and sets which files it fetches, then waits for that choice
// to take effect. The returned object gives the count back through release when its last owner
// lets go.
std::shared_ptr<ReadHold> TorrentEngine::hold(const FileSpan& file) {
    std::string key = bestHash(file.handle).to_string();
    const int index = static_cast<int>(file.index);
    std::vector<lt::download_priority_t> priorities;
    {
        const std::lock_guard lock(_mutex);
        Activity& activity = _activity[key];
        activity.handle = file.handle;
        // Counted by file, so two streams on one file make 2 and closing one keeps the file
        // wanted. Raising the count and resuming under one lock keeps pauseIdle from pausing the
        // torrent in between.
        ++activity.readers[index];
        if (activity.paused) {
            file.handle.resume();
            activity.paused = false;
        }
        // The files no stream reads any more stop; the others go on.
        priorities.assign(std::size_t(file.handle.torrent_file()->num_files()), lt::dont_download);
        for (const auto& [reading, count] : activity.readers)
            if (count > 0 && std::size_t(reading) < priorities.size())
                priorities[std::size_t(reading)] = lt::default_priority;
    }
    file.handle.prioritize_files(priorities);
    // The new priorities reach the pieces once the disk has taken them; until then a piece's deadline would be
    // dropped as unwanted.
    const lt::piece_index_t first(int(file.offset / std::max(file.pieceLength, 1)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // An empty file has no piece of its own to wait for. After five seconds, or on a stop, the
    // hold is returned anyway.
    while (file.size > 0 && file.handle.piece_priority(first) == lt::dont_download &&
           std::chrono::steady_clock::now() < until && !_stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::make_shared<ReadHold>(*this, std::move(key), index);
}

// Runs from ReadHold's destructor. The idle time starts only when the torrent's last reader
// leaves: with counts {0: 1, 3: 1}, releasing file 0 leaves file 3 reading and the clock
// untouched.
void TorrentEngine::release(const std::string& key, int file) {
    const std::lock_guard lock(_mutex);
    const auto found = _activity.find(key);
    if (found == _activity.end()) return;
    Activity& activity = found->second;
    if (--activity.readers[file] > 0) return;
    for (const auto& [reading, count] : activity.readers)
        if (count > 0) return;
    activity.idleSince = std::chrono::steady_clock::now();
}

// Runs on the alert thread, about every 100 ms when nothing happens.
void TorrentEngine::pauseIdle() {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(_mutex);
    for (auto& [key, activity] : _activity) {
        if (activity.paused || now - activity.idleSince < _idle) continue;
        // idleSince is not renewed while a stream reads, so it can be long past during playback;
        // the reader counts are what prevent a pause then.
        const bool reading = std::any_of(activity.readers.begin(), activity.readers.end(),
                                         [](const auto& entry) { return entry.second > 0; });
        if (reading) continue;
        activity.handle.pause();
        activity.paused = true;
    }
}

std::shared_ptr<const std::vector<char>> TorrentEngine::readPiece(const FileSpan& file, int piece,
                                                                  const std::function<bool()>& keepWaiting,
                                                                  std::chrono::milliseconds limit) {
    const PieceKey key{bestHash(file.handle).to_string(), piece};
    std::shared_ptr<PieceWait> wait;
    {
        const std::lock_guard lock(_mutex);
        // The record must exist before the piece is asked for, or an alert that came at once would
        // find nobody waiting. Readers of the same piece share one record and are served by one
        // alert.
        auto& slot = _waits[key];
        if (!slot) slot = std::make_shared<PieceWait>();
        wait = slot;
    }
    // The wanted piece first, then the next few of the same file, so that playing runs ahead of the download.
    file.handle.set_piece_deadline(lt::piece_index_t(piece), 0, lt::torrent_handle::alert_when_available);
    // The piece with the file's last byte: offset 100, size 50 and piece length 64 give 149 / 64 =
    // 2. Counting an empty file as one byte keeps the result from falling before its offset.
    const int last = int((file.offset + std::max<std::int64_t>(file.size, 1) - 1) / file.pieceLength);
    // Deadlines grow by one second per piece: reading piece 10 of a file ending in piece 12 asks
    // for 11 within 1000 ms and 12 within 2000 ms. Pieces already there are skipped.
    for (int next = piece + 1; next <= std::min(last, piece + readAhead); ++next)
        if (!file.handle.have_piece(lt::piece_index_t(next)))
            file.handle.set_piece_deadline(lt::piece_index_t(next), 1000 * (next - piece));

    const auto until = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(wait->mutex);
    while (!wait->data && !wait->failed) {
        // Checked at least about every 100 ms, since stop and keepWaiting notify nobody.
        // keepWaiting runs with the record's mutex held, so it should return quickly. Giving up
        // leaves the record in place for the next read of this piece.
        if (_stopping || !keepWaiting() || std::chrono::steady_clock::now() >= until) return nullptr;
        wait->changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    // Null here means that libtorrent reported a read error; callers see the same result as for
    // giving up.
    return wait->data;
}

void TorrentEngine::pumpAlerts() {
    std::vector<lt::alert*> alerts;
    while (!_stopping) {
        _session.wait_for_alert(std::chrono::milliseconds(100));
        // The alert pointers stay valid only until the next pop_alerts, so this batch is finished
        // within the round.
        _session.pop_alerts(&alerts);
        pauseIdle();
        for (lt::alert* alert : alerts) {
            const auto* read = lt::alert_cast<lt::read_piece_alert>(alert);
            if (!read) continue;
            std::shared_ptr<PieceWait> wait;
            {
                const std::lock_guard lock(_mutex);
                const auto found = _waits.find({bestHash(read->handle).to_string(), int(read->piece)});
                // No record means that an earlier alert for the piece has already served its
                // readers.
                if (found == _waits.end()) continue;
                wait = found->second;
                // Taken out before it is filled, so a later read starts with a new record. Readers
                // already waiting keep this one alive through their shared pointers.
                _waits.erase(found);
            }
            const std::lock_guard lock(wait->mutex);
            if (read->error)
                wait->failed = true;
            else
                wait->data =
                    std::make_shared<const std::vector<char>>(read->buffer.get(), read->buffer.get() + read->size);
            wait->changed.notify_all();
        }
    }
}

}  // namespace BtServer
