// What the streaming server answers for a magnet: the torrent's hash, its file list and its size.
#pragma once
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// One file of the torrent's metainfo.
struct Files {
    std::optional<std::int64_t> Length;
    std::optional<QStringList> Path;  // the parts of its path below the torrent's folder
    std::optional<QStringList> PathUtf8;
};

struct Detail {
    std::optional<QString> Name;
    std::optional<std::int64_t> Length;
    std::optional<std::vector<::Files>> Files;
};

// Every key whose value has another type than expected stays unset.
struct TorrentDetailResult {
    std::optional<QString> infoHash;
    std::optional<Detail> detail;
    std::optional<QStringList> files;
    std::optional<std::int64_t> length;

    static TorrentDetailResult fromJson(const Json& map);
};
