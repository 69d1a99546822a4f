/*
 * Hashes the bytes as given; the same text in another encoding gets another identifier.
 */
#include "utils/hash.h"

#include <xxhash.h>

std::int64_t schemaIdHash(QByteArrayView utf8) {
    return static_cast<std::int64_t>(XXH3_64bits(utf8.data(), static_cast<size_t>(utf8.size())));
}
