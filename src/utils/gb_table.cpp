/*
 * Serves the two-byte table and computes four-byte codes from their position in the code order.
 */
#include "utils/gb_table.h"

#include "utils/gb_table_data.h"

namespace GbTable {

// Lookups index by lead and trail up to this size, so a table of another length must not build.
static_assert(sizeof gbTwoByte / sizeof gbTwoByte[0] == size);

const char16_t* codes() { return gbTwoByte; }

char32_t lookupFour(const std::uint8_t* b) {
    const int linear = (b[0] - 0x81) * 12600 + (b[1] - 0x30) * 1260 + (b[2] - 0x81) * 10 + (b[3] - 0x30);
    constexpr int bmp = int(sizeof gbFourByteBmp / sizeof gbFourByteBmp[0]);
    if (linear < bmp) return gbFourByteBmp[linear];
    // The supplementary planes follow each other from 90308130 on, without gaps.
    constexpr int planes = (0x90 - 0x81) * 12600;
    // 90308130 has linear 189000 and gives U+10000; a code between the two ranges turns negative
    // and gives 0.
    const int supplementary = linear - planes;
    if (supplementary < 0 || supplementary > 0x10FFFF - 0x10000) return 0;
    return char32_t(0x10000 + supplementary);
}

}  // namespace GbTable
