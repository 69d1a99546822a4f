/*
 * Resolves the module's call table on the first call and returns the same table from then on; each
 * failure on the way throws.
 */
#include "media/player_library.h"

#include "platform/modules.h"

#include <QLibrary>
#include <stdexcept>

namespace PlayerLibrary {

const KorviPlayerApi& api() {
    static const KorviPlayerApi* loaded = nullptr;
    if (loaded) return *loaded;
    static QLibrary library;
    if (!Modules::load(library, QStringLiteral(KORVI_PLAYER_MODULE_NAME)))
        throw std::runtime_error("播放模块无法加载，程序的安装不完整");
    const auto entry = reinterpret_cast<KorviPlayerEntry>(library.resolve(KORVI_PLAYER_ENTRY_NAME));
    if (!entry) throw std::runtime_error("播放模块无法加载: 缺少入口");
    const KorviPlayerApi* api = entry(KORVI_PLAYER_API_VERSION);
    if (!api) throw std::runtime_error("播放模块版本不符");
    // Set only after every check has passed, so a call that threw is tried afresh next time.
    loaded = api;
    return *loaded;
}

}  // namespace PlayerLibrary
