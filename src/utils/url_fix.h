// Makes a rule's address absolute against its site's host, as the request builder and the login pages do.
#pragma once
#include <QString>

namespace Utils {

// Trims both texts. Empty or "null" gives the empty text; "//…" takes "https:" when the host begins
// with "https", else "http:"; an address beginning with "http" or "ftp" stays. Anything else is
// resolved against the host, with an option suffix from the first ",{" kept behind it. Never fails:
// an address that cannot be resolved comes back trimmed.
QString urlFix(QString url, QString host);

}  // namespace Utils
