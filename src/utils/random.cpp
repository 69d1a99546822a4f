/*
 * Builds identifiers and codes as text from QRandomGenerator::system(). The functions keep no
 * state between calls; uuid() also mixes in the clock.
 */
#include "utils/random.h"

#include "utils/clock.h"

#include <QRandomGenerator>
#include <array>

namespace Random {

QString uuidV4() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    // Each word gives four bytes, lowest first: byte 5 is bits 8 to 15 of words[1].
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // The version digit: the high half becomes 4, so 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // The variant: the top two bits become 10, so this digit is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += QLatin1Char('-');
        text += QLatin1Char(hex[bytes[i] >> 4]);
        text += QLatin1Char(hex[bytes[i] & 0xf]);
    }
    return text;
}

QString code(int length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    text.reserve(length);
    // sizeof counts the closing NUL, hence the minus one; bounded() excludes its limit.
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return text;
}

}  // namespace Random

namespace Utils {

QString randomCode(int count) {
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZa";
    static_assert(sizeof alphabet - 1 == 64);
    QString text;
    text.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) text += QLatin1Char(alphabet[1 + QRandomGenerator::system()->bounded(63)]);
    return text;
}

QString uuid() {
    const QString now = QString::number(Clock::nowMs());
    // The six clock digits repeat every 1000 seconds, so uniqueness rests on the random parts.
    return randomCode(18) + now.right(6) + randomCode(8);
}

}  // namespace Utils
