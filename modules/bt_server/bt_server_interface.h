// The torrent streaming server behind a C interface: what the program asks of the module that holds libtorrent.
//
// The module is loaded on first use. Its HTTP side listens on loopback only and answers
//   POST /magnet             body: a magnet link; answer: the torrent's JSON once its metadata is known
//   GET  /getData/<hash>/<name>  the file whose path in the torrent is <name>, with Range support
// Requests whose Host is not the loopback address, or whose Origin is any other site, are refused.
#pragma once

namespace BtServer {

inline constexpr char moduleFileName[] = "bt_server";
inline constexpr char startName[] = "korvi_bt_start";
inline constexpr char addTrackersName[] = "korvi_bt_add_trackers";

// Starts the server once per process; `dataFolder` (UTF-8) holds the downloaded files. Returns the bound
// port, or -1 with a UTF-8 error text copied into `error` (cut to `errorSize` bytes, always terminated).
// Later calls return the first port.
using StartFunction = int (*)(const char* dataFolder, char* error, int errorSize);

// `trackersJson`: a JSON array of tracker addresses, given to every torrent from now on and to those
// already added. Returns 0, or -1 with an error text as above (also before a start).
using AddTrackersFunction = int (*)(const char* trackersJson, char* error, int errorSize);

}  // namespace BtServer
