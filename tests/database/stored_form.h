// Writes a record in its stored form and reads the bytes back as another type of the same stored shape.
#pragma once
#include "database/record_codec.h"

template <class To, class From>
To reencoded(const From& record, QByteArray* bytes = nullptr) {
    Store::ByteWriter out;
    Store::encodeRecord(out, record, nullptr);
    if (bytes) *bytes = out.bytes;
    To back;
    Store::decodeRecord(Store::ByteReader(out.bytes), back, nullptr);
    return back;
}
