// The BitTorrent configuration of the magnet player, its history of magnet links, and the live copy the player uses.
#pragma once
#include "model/field.h"

#include <optional>
#include <string_view>
#include <vector>

// One magnet link the user parsed. Items are equal when their links are.
struct MagnetHistoryItem {
    static constexpr std::string_view schemaName = "MagnetHistoryItem";

    Text value;  // the link as entered
    Int time;    // when it was first entered, ms since the epoch

    bool operator==(const MagnetHistoryItem& other) const { return value == other.value; }

    // The hash of `value` alone; throws std::logic_error for an item without a value.
    std::int64_t hashCode() const;
    // What is stored for the hash: none for an item without a value, so that such an item can still be stored.
    Int storedHashCode() const;

    // {"value":...,"time":...}, unset members as null.
    QString toString() const;
};

template <>
inline const auto fieldsOf<MagnetHistoryItem> = std::tuple{
    Field{"value", &MagnetHistoryItem::value},
    Field{"time", &MagnetHistoryItem::time},
    Computed{"hashCode", &MagnetHistoryItem::storedHashCode},
};

struct MagnetConfigItem {
    static constexpr std::string_view schemaName = "MagnetConfigItem";

    TextList trackers;
    TextList subscribeTracker;  // carried and stored; nothing reads it
    Int lastUpdateTime;         // carried and stored; nothing reads it
    Int timeOut;                // seconds the player waits for the server; it waits at least 15
    std::optional<std::vector<MagnetHistoryItem>> history;  // in the order first entered

    // No trackers, no history, a time-out of 30 seconds.
    static MagnetConfigItem defaultConfig();

    // A copy with another time-out; an unset argument keeps this one's.
    MagnetConfigItem copyWith(Int timeOut = std::nullopt) const;

    bool operator==(const MagnetConfigItem&) const = default;
};

template <>
inline const auto fieldsOf<MagnetConfigItem> = std::tuple{
    Field{"trackers", &MagnetConfigItem::trackers},
    Field{"subscribeTracker", &MagnetConfigItem::subscribeTracker},
    Field{"lastUpdateTime", &MagnetConfigItem::lastUpdateTime},
    Field{"timeOut", &MagnetConfigItem::timeOut},
    Field{"history", &MagnetConfigItem::history},
};

// The live configuration that the magnet page and the torrent bridge read and change.
// The settings manager sets it at start-up; reading it before then is an error.
class MagnetConfigLive {
public:
    MagnetConfigLive() = delete;

    static bool isSet() { return _config.has_value(); }
    static MagnetConfigItem& get();  // throws std::logic_error while unset
    static void set(MagnetConfigItem config) { _config = std::move(config); }

private:
    static inline std::optional<MagnetConfigItem> _config;
};
