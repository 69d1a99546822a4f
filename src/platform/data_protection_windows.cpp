// Windows: the system's per-user data protection (DPAPI).
#include "platform/data_protection.h"

#include <dpapi.h>
#include <windows.h>
#include <stdexcept>

namespace {
// The marker is the same as on Linux, but the payload is a DPAPI blob, so neither system can read
// the other's values.
constexpr auto prefix = QLatin1String("kv1:");
}

namespace DataProtection {

void setKeyringEnabled(bool) {}

// DPAPI manages the keys itself, so there is nothing to fetch ahead or to switch off.
void prepare() {}

bool isProtected(const QString& stored) { return stored.startsWith(prefix); }

QString protect(const QString& secret) {
    if (secret.isEmpty()) return secret;
    QByteArray plain = secret.toUtf8();
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{};
    // With the interface forbidden, the call fails instead of showing a prompt.
    if (!CryptProtectData(&in, L"Korvi", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("无法保护密码");
    // The system allocated the output buffer: its bytes are copied first, then it is released with
    // LocalFree.
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> unprotect(const QString& stored) {
    if (!isProtected(stored)) return stored;
    QByteArray sealed = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{};
    // Fails for damaged data as well as for another user's, and out then holds nothing to free.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString secret = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return secret;
}

}  // namespace DataProtection
