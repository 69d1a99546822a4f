/*
 * Implements the hash and JSON text of a magnet link, the default configuration and access to the
 * live one. The live configuration is handed out by reference, so a change made through get() is
 * seen by its next caller.
 */
#include "database/magnet_config_item.h"

#include "utils/hash.h"
#include "utils/json.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

// Uses the link and not the time, in line with operator==, so equal items have equal hashes.
std::int64_t MagnetHistoryItem::hashCode() const {
    if (!value) throw std::logic_error("磁力历史记录没有链接, 无法计算哈希");
    return recordIdHash(*value);
}

Int MagnetHistoryItem::storedHashCode() const {
    if (!value) return std::nullopt;
    return hashCode();
}

QString MagnetHistoryItem::toString() const {
    Json object = Json::object();
    object["value"] = value ? Json(toStd(*value)) : Json(nullptr);
    object["time"] = time ? Json(*time) : Json(nullptr);
    return JsonText::dumpQ(object);
}

MagnetConfigItem MagnetConfigItem::defaultConfig() {
    // Values follow the member order of the struct; the lists are empty, not unset.
    return {QStringList{}, QStringList{}, std::int64_t(0), std::int64_t(30), std::vector<MagnetHistoryItem>{}};
}

MagnetConfigItem MagnetConfigItem::copyWith(Int newTimeOut) const {
    MagnetConfigItem copy = *this;
    if (newTimeOut) copy.timeOut = newTimeOut;
    return copy;
}

MagnetConfigItem& MagnetConfigLive::get() {
    if (!_config) throw std::logic_error("磁力配置尚未初始化");
    return *_config;
}
