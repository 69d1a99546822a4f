// Random values from the system's cryptographically secure source.
#pragma once
#include <QString>

namespace Random {
QString uuidV4();          // 36 lower-case characters, 8-4-4-4-12
QString code(int length);  // letters and digits
}  // namespace Random

namespace Utils {
// `count` characters of the alphabet "0123456789a…z_A…Za" drawn from positions 1 to 63: never "0",
// and "a" twice as often as the others. No count gives the empty text.
QString randomCode(int count);
// 32 characters: 18 random ones, the last 6 digits of the clock's milliseconds, 8 random ones.
QString uuid();
}  // namespace Utils
