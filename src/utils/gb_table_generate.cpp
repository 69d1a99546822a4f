// Run while the program is built: writes the GB18030 tables (its two-byte codes, and the four-byte codes
// of the Basic Multilingual Plane) as C++ arrays, from the build machine's converter brought back to the
// 2000 edition, so that the program carries them and needs no converter of the system it runs on.
#include <iconv.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace {

constexpr int leadCount = 126;
constexpr int trailCount = 190;
constexpr int fourByteBmpCount = 39420;  // the codes 81308130 to 8431A439

// Codes that later editions of the standard moved out of the private use area; the 2000 edition's values.
constexpr std::pair<std::uint16_t, char16_t> firstEdition[] = {
    {0xA8BC, 0xE7C7}, {0xA6D9, 0xE78D}, {0xA6DA, 0xE78E}, {0xA6DB, 0xE78F}, {0xA6DC, 0xE790},
    {0xA6DD, 0xE791}, {0xA6DE, 0xE792}, {0xA6DF, 0xE793}, {0xA6EC, 0xE794}, {0xA6ED, 0xE795},
    {0xA6F3, 0xE796}, {0xFE51, 0xE816}, {0xFE52, 0xE817}, {0xFE53, 0xE818}, {0xFE59, 0xE81E},
    {0xFE61, 0xE826}, {0xFE66, 0xE82B}, {0xFE67, 0xE82C}, {0xFE6C, 0xE831}, {0xFE6D, 0xE832},
    {0xFE76, 0xE83B}, {0xFE7E, 0xE843}, {0xFE90, 0xE854}, {0xFE91, 0xE855}, {0xFEA0, 0xE864},
};

// One code through the converter; 0 when it gives no single BMP character.
char16_t convert(iconv_t converter, const std::vector<std::uint8_t>& code) {
    std::vector<char> in(code.begin(), code.end());
    char out[8] = {};
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) return 0;
    if (sizeof out - outLeft != 2) return 0;
    const auto value = char16_t(std::uint8_t(out[0]) | (std::uint8_t(out[1]) << 8));
    return value >= 0xD800 && value <= 0xDFFF ? 0 : value;
}

int trailByte(int index) { return index < 63 ? 0x40 + index : 0x41 + index; }

void write(std::ofstream& out, const char* name, const std::vector<char16_t>& values) {
    out << "inline constexpr char16_t " << name << "[" << values.size() << "] = {";
    for (size_t i = 0; i < values.size(); ++i) out << (i == 0 ? "\n" : i % 16 ? "," : ",\n") << unsigned(values[i]);
    out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    iconv_t converter = iconv_open("UTF-16LE", "GB18030");
    if (converter == iconv_t(-1)) {  // NOLINT(performance-no-int-to-ptr): the library's own failure value
        std::fprintf(stderr, "no GB18030 converter on this machine\n");
        return 1;
    }
    std::vector<char16_t> two(size_t(leadCount) * trailCount);
    for (int l = 0; l < leadCount; ++l)
        for (int t = 0; t < trailCount; ++t)
            two[size_t(l) * trailCount + size_t(t)] =
                convert(converter, {std::uint8_t(0x81 + l), std::uint8_t(trailByte(t))});
    std::vector<char16_t> four(fourByteBmpCount);
    for (int i = 0; i < fourByteBmpCount; ++i)
        four[size_t(i)] = convert(converter, {std::uint8_t(0x81 + i / 12600), std::uint8_t(0x30 + i / 1260 % 10),
                                              std::uint8_t(0x81 + i / 10 % 126), std::uint8_t(0x30 + i % 10)});
    iconv_close(converter);
    for (const auto& [code, value] : firstEdition) {
        const int trail = code & 0xff;
        const size_t at = size_t((code >> 8) - 0x81) * trailCount + size_t(trail < 0x80 ? trail - 0x40 : trail - 0x41);
        // The character the later edition gave this code goes back to the four-byte code that held it.
        for (char16_t& entry : four)
            if (entry == value && two[at]) entry = two[at];
        two[at] = value;
    }
    std::ofstream out(argv[1]);
    out << "// Written by gb_table_generate while the program is built.\n#pragma once\n";
    write(out, "gbTwoByte", two);
    write(out, "gbFourByteBmp", four);
    return out.good() ? 0 : 1;
}
