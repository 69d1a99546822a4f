#include "utils/gb_table.h"

#include <iconv.h>
#include <array>
#include <stdexcept>

namespace GbTable {

namespace {

// Codes that later editions of the standard moved out of the private use area;
// this table keeps the first edition's values.
constexpr std::pair<std::uint16_t, char16_t> firstEdition[] = {
    {0xA8BC, 0xE7C7}, {0xA6D9, 0xE78D}, {0xA6DA, 0xE78E}, {0xA6DB, 0xE78F}, {0xA6DC, 0xE790},
    {0xA6DD, 0xE791}, {0xA6DE, 0xE792}, {0xA6DF, 0xE793}, {0xA6EC, 0xE794}, {0xA6ED, 0xE795},
    {0xA6F3, 0xE796}, {0xFE51, 0xE816}, {0xFE52, 0xE817}, {0xFE53, 0xE818}, {0xFE59, 0xE81E},
    {0xFE61, 0xE826}, {0xFE66, 0xE82B}, {0xFE67, 0xE82C}, {0xFE6C, 0xE831}, {0xFE6D, 0xE832},
    {0xFE76, 0xE83B}, {0xFE7E, 0xE843}, {0xFE90, 0xE854}, {0xFE91, 0xE855}, {0xFEA0, 0xE864},
};

// One code through the system's converter; 0 when it gives no single BMP character.
char16_t convert(iconv_t converter, std::uint8_t lead, std::uint8_t trail) {
    char in[2] = {char(lead), char(trail)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) return 0;
    if (sizeof out - outLeft != 2) return 0;
    return char16_t(std::uint8_t(out[0]) | (std::uint8_t(out[1]) << 8));
}

std::array<char16_t, size> build() {
    std::array<char16_t, size> table{};
    iconv_t converter = iconv_open("UTF-16LE", "GB18030");
    if (converter == iconv_t(-1))  // NOLINT(performance-no-int-to-ptr): the library's own failure value
        throw std::runtime_error("GB18030 converter is not installed");
    for (int l = 0; l < leadCount; ++l) {
        for (int t = 0; t < trailCount; ++t) {
            const int trail = t < 63 ? 0x40 + t : 0x41 + t;
            table[l * trailCount + t] = convert(converter, std::uint8_t(0x81 + l), std::uint8_t(trail));
        }
    }
    iconv_close(converter);
    for (const auto& [code, value] : firstEdition)
        table[((code >> 8) - 0x81) * trailCount + trailIndex(std::uint8_t(code & 0xff))] = value;
    return table;
}

}  // namespace

const char16_t* codes() {
    static const std::array<char16_t, size> table = build();
    return table.data();
}

}  // namespace GbTable
