// Hashes that name stored things: record identifiers and schema identifiers.
#pragma once
#include <QByteArrayView>
#include <QStringView>
#include <cstdint>

// FNV-1a over the UTF-16 code units of a text, high byte first, read as signed.
inline std::int64_t recordIdHash(QStringView text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::uint32_t code = units[i];
        hash = (hash ^ (code >> 8)) * 0x100000001b3ULL;
        hash = (hash ^ (code & 0xff)) * 0x100000001b3ULL;
    }
    return static_cast<std::int64_t>(hash);
}

// XXH3 64-bit, seed 0, read as signed: the identifier of a stored schema.
std::int64_t schemaIdHash(QByteArrayView utf8);
