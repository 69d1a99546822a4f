/*
 * Enciphers bytes as a row of 32-bit words whose last word is the plaintext's length, and reverses
 * this. Both directions share the packing helpers and mx; decipher undoes encipher's steps in
 * exactly the opposite order. The length word lets decrypt drop the zero padding and refuse data
 * that cannot fit it.
 */
#include "utils/xxtea.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;
constexpr std::uint32_t delta = 0x9E3779B9;

Words toWords(QByteArrayView bytes) {
    // Rounded up to whole words, the last padded with zeros: 5 bytes make 2 words. Byte 0 goes to
    // the lowest bits whatever the machine's own byte order.
    Words words((static_cast<size_t>(bytes.size()) + 3) / 4, 0);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        words[static_cast<size_t>(i) / 4] |= std::uint32_t(std::uint8_t(bytes[i])) << (8 * (i % 4));
    return words;
}

QByteArray toBytes(const Words& words, qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) bytes[i] = char(words[static_cast<size_t>(i) / 4] >> (8 * (i % 4)));
    return bytes;
}

std::array<std::uint32_t, 4> toKey(QByteArrayView key) {
    std::array<std::uint32_t, 4> words{};
    for (qsizetype i = 0; i < std::min<qsizetype>(key.size(), 16); ++i)
        words[static_cast<size_t>(i) / 4] |= std::uint32_t(std::uint8_t(key[i])) << (8 * (i % 4));
    return words;
}

inline std::uint32_t mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, size_t p, std::uint32_t e,
                        const std::array<std::uint32_t, 4>& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipher(Words& v, const std::array<std::uint32_t, 4>& k) {
    const size_t n = v.size();
    if (n < 2) return;
    // Short data gets more rounds: 2 words give 6 + 26 = 32, 53 words or more give 6. decipher
    // must compute the same number.
    std::uint32_t rounds = 6 + 52 / std::uint32_t(n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += delta;
        const std::uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        // The words form a ring: each is changed by its left neighbour, already updated, and its
        // right one, not yet updated. The last word therefore takes v[0] as its right neighbour.
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        const std::uint32_t y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decipher(Words& v, const std::array<std::uint32_t, 4>& k) {
    const size_t n = v.size();
    if (n < 2) return;
    const std::uint32_t rounds = 6 + 52 / std::uint32_t(n);
    // The sum encipher ended with, modulo 2^32; taking delta off once a round brings it to zero
    // after the same number of rounds.
    std::uint32_t sum = rounds * delta;
    std::uint32_t y = v[0];
    while (sum != 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            const std::uint32_t z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        const std::uint32_t z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= delta;
    }
}

}  // namespace

namespace Xxtea {

QByteArray encrypt(QByteArrayView plain, QByteArrayView key) {
    if (plain.empty()) return {};
    Words words = toWords(plain);
    words.push_back(std::uint32_t(plain.size()));
    encipher(words, toKey(key));
    return toBytes(words, qsizetype(words.size()) * 4);
}

QByteArray decrypt(QByteArrayView cipher, QByteArrayView key) {
    if (cipher.empty()) return {};
    Words words = toWords(cipher);
    decipher(words, toKey(key));
    const qsizetype wordBytes = qsizetype(words.size()) * 4;
    const qsizetype length = words.back();
    // Padding takes 0 to 3 bytes and the length word 4, so 12 bytes of words can only hold a
    // plaintext of 5 to 8 bytes.
    if (length < wordBytes - 7 || length > wordBytes - 4) throw Error("解密失败: 长度不符");
    return toBytes(words, length);
}

}  // namespace Xxtea
