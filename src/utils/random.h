// Random values from the system's cryptographically secure source.
#pragma once
#include <QString>

namespace Random {
QString uuidV4();          // 36 lower-case characters, 8-4-4-4-12
QString code(int length);  // letters and digits
}  // namespace Random
