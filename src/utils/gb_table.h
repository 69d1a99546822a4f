// The codes of GB18030 (2000 edition) and the Unicode characters they stand for: the two-byte codes, and
// the four-byte codes of every plane. Both tables are laid down when the program is built.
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

// The whole two-byte table by lead and trail index; a code of no character holds 0.
const char16_t* codes();

// The character of one two-byte code, or 0 when the pair is no code of the table.
inline char16_t lookup(std::uint8_t lead, std::uint8_t trail) {
    const int t = trailIndex(trail);
    if (lead < 0x81 || lead == 0xff || t < 0) return 0;
    return codes()[(lead - 0x81) * trailCount + t];
}

// Whether four bytes have the shape of a four-byte code: lead, digit, lead, digit.
constexpr bool isFourByte(const std::uint8_t* b) {
    const auto lead = [](std::uint8_t x) { return x >= 0x81 && x <= 0xfe; };
    const auto digit = [](std::uint8_t x) { return x >= 0x30 && x <= 0x39; };
    return lead(b[0]) && digit(b[1]) && lead(b[2]) && digit(b[3]);
}

// The character of a four-byte code (which has that shape), or 0 when it stands for none.
char32_t lookupFour(const std::uint8_t* b);

}  // namespace GbTable
