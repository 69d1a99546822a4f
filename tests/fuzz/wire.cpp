// The companion library's side of the wire: any bytes as the arguments of each call that answers at
// once. The first byte picks the call.
#include "companion/rust_api.h"
#include "companion/rust_lib.h"
#include "modules/companion/companion_interface.h"
#include "platform/modules.h"

#include "fuzz_support.h"
#include "support/run_task.h"

#include <QLibrary>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    static const bool companion = (runTask(RustLib::instance().init()), true);
    (void)companion;
    static QLibrary library(Modules::path(QStringLiteral("rust_lib_korvi")));
    static const auto callSync = reinterpret_cast<Companion::CallSyncFn>(library.resolve(Companion::callSyncName));
    static const auto release = reinterpret_cast<Companion::ReleaseFn>(library.resolve(Companion::releaseName));
    if (!callSync || !release || size == 0) return 0;
    using Companion::Function;
    constexpr Function calls[] = {Function::convText,         Function::cssCreateParser,   Function::cssGetElements,
                                  Function::cssRemoveParser,  Function::xpathCreateParser, Function::xpathGetElements,
                                  Function::xpathRemoveParser};
    const Function function = calls[data[0] % std::size(calls)];
    const std::int32_t length = std::int32_t(size - 1);
    // The library takes the buffer with the call and frees it.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(std::size_t(std::max(length, 1))));
    if (length) std::memcpy(buffer, data + 1, std::size_t(length));
    const Companion::Reply reply = callSync(std::int32_t(function), buffer, length, length);
    // A parser that the bytes made is removed again, as the host always does; otherwise parsers pile up.
    if ((function == Function::cssCreateParser || function == Function::xpathCreateParser) && reply.length >= 5 &&
        reply.data[0] == std::uint8_t(Companion::Action::success)) {
        Companion::Reader reader(reply.data + 1, std::size_t(reply.length - 1));
        const std::int32_t handle = reader.i32();
        if (function == Function::cssCreateParser)
            RustApi::cssRemoveParser(handle);
        else
            RustApi::xpathRemoveParser(handle);
    }
    release(reply);
    return 0;
}
