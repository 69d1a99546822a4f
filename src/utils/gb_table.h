// The two-byte codes of GB18030 (2000 edition) and the Unicode characters they stand for.
#pragma once
#include <cstdint>

namespace GbTable {

inline constexpr int leadCount = 126;   // lead bytes 0x81-0xFE
inline constexpr int trailCount = 190;  // trail bytes 0x40-0x7E and 0x80-0xFE
inline constexpr int size = leadCount * trailCount;

// Index of a trail byte among the 190, or -1 when the byte is no trail byte.
constexpr int trailIndex(std::uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x7e) return trail - 0x40;
    if (trail >= 0x80 && trail <= 0xfe) return trail - 0x41;
    return -1;
}

// The whole table by lead and trail index; built once per process, then read-only.
const char16_t* codes();

// The character of one two-byte code, or 0 when the pair is no code of the table.
inline char16_t lookup(std::uint8_t lead, std::uint8_t trail) {
    const int t = trailIndex(trail);
    if (lead < 0x81 || lead == 0xff || t < 0) return 0;
    return codes()[(lead - 0x81) * trailCount + t];
}

}  // namespace GbTable
