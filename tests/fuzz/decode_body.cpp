// Response bodies under each kind of declared type, the first line being the Content-Type value, and the
// same bytes in every encoding.
#include "utils/decode_body.h"
#include "utils/text_encoding.h"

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
    for (int encoding = 0; encoding < TextEncoding::encodingCount; ++encoding)
        (void)TextEncoding::decode(body, TextEncoding::Encoding(encoding));
    return 0;
}
