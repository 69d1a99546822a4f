// The playable entries of a parsed torrent, in the picker's order, and the stream address of each.
#pragma once
#include "media/bt_torrent_detail.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct MagnetFileEntry {
    QString name;                        // the file's whole path in the torrent, parts joined by "/"
    std::optional<std::int64_t> length;  // none when the server gave none
};

namespace MagnetFiles {

// Case-sensitive suffixes of the files that play, first in the list.
bool isMedia(const QString& name);

// The metainfo's files, or else one entry per listed name with the whole torrent's size; media first,
// each kind by name, code unit by code unit. A file without a path is named "null".
std::vector<MagnetFileEntry> entries(const TorrentDetailResult& result);

// http://127.0.0.1:<port>/getData/<hash>/<name>, the name percent-encoded as one segment.
QString streamAddress(int port, const QString& infoHash, const QString& name);

}  // namespace MagnetFiles
