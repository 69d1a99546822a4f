// Response bodies under each kind of declared type: the first line is the Content-Type value.
#include "utils/decode_body.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [type, body] = Fuzz::split(Fuzz::bytes(data, size));
    const DecodeBody decoder;
    for (const std::optional<QString>& contentType : {std::optional<QString>(type), std::optional<QString>()}) {
        try {
            (void)decoder.decode(body, contentType);
        } catch (const DecodeError&) {
        }
    }
    QString buffer;
    DecodeBody::writeGbk(buffer, body);
    return 0;
}
