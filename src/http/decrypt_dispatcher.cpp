/*
 * Keeps one process-wide map from an id to a decryptor and its optional claim, which registration
 * fills and lookups read.
 */
#include "http/decrypt_dispatcher.h"

#include <map>

namespace DecryptDispatcher {

namespace {
struct Registered {
    ImageDecryptor decryptor;
    PictureClaim claim;
};
std::map<QString, Registered>& callbacks() {
    static std::map<QString, Registered> registered;
    return registered;
}
}  // namespace

void registerDecryptor(const QString& id, ImageDecryptor decryptor, PictureClaim claim) {
    callbacks()[id] = {std::move(decryptor), std::move(claim)};
}

void unregister(const QString& id) { callbacks().erase(id); }

std::optional<ImageDecryptor> get(const QString& id) {
    const auto it = callbacks().find(id);
    if (it == callbacks().end()) return std::nullopt;
    // A copy is returned, so the caller can still run it after the id is unregistered.
    return it->second.decryptor;
}

bool claims(const QString& id, const QString& url) {
    const auto it = callbacks().find(id);
    // An empty claim is tested first, as calling an empty std::function throws.
    return it != callbacks().end() && it->second.claim && it->second.claim(url);
}

}  // namespace DecryptDispatcher
