// Unpacks a WOFF 1.0 font into the plain sfnt (TrueType or OpenType) it wraps, at build time, so that
// the program registers its icon fonts without inflating them at every start.
//   woff_to_sfnt IN.woff OUT.ttf
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads big-endian, as both WOFF and sfnt store their numbers: 00 01 00 00 gives 0x00010000. Each
// byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would not fit a
// signed int. A read past the end throws, so unpack needs no length check of its own for header
// and directory.
std::uint32_t read32(const Bytes& data, std::size_t at) {
    if (at + 4 > data.size()) throw std::runtime_error("truncated font");
    return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
           data[at + 3];
}

std::uint16_t read16(const Bytes& data, std::size_t at) {
    if (at + 2 > data.size()) throw std::runtime_error("truncated font");
    return std::uint16_t(data[at] << 8 | data[at + 1]);
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void put16(Bytes& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// One font table, already inflated. The checksum is copied from the WOFF directory, where it is
// that of the uncompressed table, so it is still right in the output.
struct Table {
    std::uint32_t tag, checksum;
    Bytes data;
};

Bytes unpack(const Bytes& woff) {
    if (read32(woff, 0) != 0x774F4646) throw std::runtime_error("not a WOFF 1.0 font");  // "wOFF"
    const std::uint32_t flavor = read32(woff, 4);
    const std::uint16_t count = read16(woff, 12);
    std::vector<Table> tables;
    for (std::size_t i = 0; i < count; ++i) {
        // The WOFF header takes 44 bytes and each directory entry 20, so the second entry starts
        // at 64.
        const std::size_t entry = 44 + i * 20;
        const std::uint32_t offset = read32(woff, entry + 4), packed = read32(woff, entry + 8);
        const std::uint32_t length = read32(woff, entry + 12);
        // The sum is made in size_t so that it does not wrap at 32 bits where size_t is wider. A
        // table may not be stored larger than its unpacked length.
        if (std::size_t(offset) + packed > woff.size() || packed > length) throw std::runtime_error("bad table entry");
        Table table{read32(woff, entry), read32(woff, entry + 16), Bytes(length)};
        // Equal lengths mean that the table was stored as it is; only a shorter one is a zlib
        // stream.
        if (packed == length) {
            std::copy_n(woff.begin() + offset, length, table.data.begin());
        } else {
            // Goes in as the room available and comes back as the bytes written; a stream that
            // ends short of the declared length is refused too.
            uLongf size = length;
            if (uncompress(table.data.data(), &size, woff.data() + offset, packed) != Z_OK || size != length)
                throw std::runtime_error("bad compressed table");
        }
        tables.push_back(std::move(table));
    }

    Bytes out;
    put32(out, flavor);
    put16(out, count);
    // The header's search fields come from the largest power of two not above the table count. Ten
    // tables give power 8 and log 3, so the fields written are 128, 3 and 160 - 128 = 32.
    std::uint16_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    put16(out, std::uint16_t(power * 16));
    put16(out, log);
    put16(out, std::uint16_t(count * 16 - power * 16));
    // Table data follows the 12-byte header and 16 bytes per directory entry: with ten tables the
    // first one starts at 172.
    std::uint32_t offset = 12 + 16 * std::uint32_t(count);
    for (const Table& table : tables) {  // WOFF keeps the directory sorted by tag, as sfnt wants it
        put32(out, table.tag);
        put32(out, table.checksum);
        put32(out, offset);
        put32(out, std::uint32_t(table.data.size()));
        // The directory holds the true length, but the next offset is rounded up to a multiple of
        // four: a table of 54 bytes takes 56.
        offset += (std::uint32_t(table.data.size()) + 3) & ~3U;
    }
    // Must keep the order and padding of the loop above, or the offsets already written would
    // point elsewhere. The directory ends on a multiple of four, so rounding the whole size here
    // matches rounding each length there.
    for (const Table& table : tables) {
        out.insert(out.end(), table.data.begin(), table.data.end());
        out.resize((out.size() + 3) & ~std::size_t(3));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: woff_to_sfnt IN.woff OUT.ttf\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        // An input that cannot be opened yields no bytes, and unpack then reports a truncated
        // font. The extra parentheses keep this from being read as a function declaration.
        const Bytes woff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Bytes sfnt = unpack(woff);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sfnt.data()), std::streamsize(sfnt.size()));
        if (!out) throw std::runtime_error("cannot write " + std::string(argv[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "woff_to_sfnt: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
