// Per-user protection of secrets kept at rest (the WebDAV password, rule passwords).
#pragma once
#include <QString>
#include <optional>

namespace DataProtection {

// The stored form of a secret; the empty text stays empty.
QString protect(const QString& secret);

// The secret back from its stored form. A value that was stored in the clear by
// an earlier version comes back as it is; a protected value that cannot be
// turned back (another user, another machine, a lost key) gives nothing.
std::optional<QString> unprotect(const QString& stored);

bool isProtected(const QString& stored);

// Fetches the user's key now, on the calling thread. Start-up calls it on the event
// loop's thread, so that the key ring is never asked from the store's writer thread.
void prepare();

// Tests and scratch runs keep the key in a file under the support folder instead
// of the user's key ring.
void setKeyringEnabled(bool enabled);

}  // namespace DataProtection
