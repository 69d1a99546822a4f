// Runs a rule's picture decryption script on fetched bytes: the screens that show enciphered pictures use it.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <QByteArray>
#include <QString>

namespace ImageDecrypt {

// Whether the rule has a decryption script worth running.
bool hasScript(const SiteRule& rule);

// The bytes the rule's script gives for `bytes` fetched from `url`; `kind` is "content" for comic pages,
// "recommend" or "list" for covers. At most three run at once. Throws when the script fails or gives
// neither a byte array, a list of integers, nor an object whose "bytes" is one of these.
Task<QByteArray> run(SiteRule rule, QByteArray bytes, QString url, QString kind);
// The same without the limit, for a caller that keeps its own turns.
Task<QByteArray> evaluate(SiteRule rule, QByteArray bytes, QString url, QString kind);

}  // namespace ImageDecrypt
