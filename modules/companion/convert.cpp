#include "convert.h"

#include "library.h"

#include <opencc/opencc.h>
#include <mutex>

namespace Companion {

namespace {

// One converter per direction, opened on first use; OpenCC's converters are not shared between threads.
// The library's own "no converter" value.
const opencc_t failed = opencc_t(-1);  // NOLINT(performance-no-int-to-ptr)

struct Converter {
    explicit Converter(const char* file) : config(file) {}
    const char* config;
    opencc_t handle = failed;
    std::mutex mutex;
};

Converter toSimplified{"t2s.json"};
Converter toTraditional{"s2tw.json"};

}  // namespace

std::string convertChinese(const std::string& text, ConvType target) {
    Converter& converter = target == ConvType::zhCn ? toSimplified : toTraditional;
    const std::lock_guard lock(converter.mutex);
    if (converter.handle == failed) {
        converter.handle = opencc_open(converter.config);
        if (converter.handle == failed) throw CallError(std::string("OpenCC: ") + opencc_error());
    }
    char* out = opencc_convert_utf8(converter.handle, text.data(), text.size());
    if (!out) throw CallError(std::string("OpenCC: ") + opencc_error());
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
}

}  // namespace Companion
