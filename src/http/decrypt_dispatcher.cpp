#include "http/decrypt_dispatcher.h"

#include <map>

namespace DecryptDispatcher {

namespace {
std::map<QString, ImageDecryptor>& callbacks() {
    static std::map<QString, ImageDecryptor> registered;
    return registered;
}
}  // namespace

void registerDecryptor(const QString& id, ImageDecryptor decryptor) { callbacks()[id] = std::move(decryptor); }

void unregister(const QString& id) { callbacks().erase(id); }

std::optional<ImageDecryptor> get(const QString& id) {
    const auto it = callbacks().find(id);
    if (it == callbacks().end()) return std::nullopt;
    return it->second;
}

}  // namespace DecryptDispatcher
