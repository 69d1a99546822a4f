// The image decryptors of the open screens, by id: a screen registers its own while it is open.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Takes the fetched bytes and the picture's address; resumes with the bytes to show.
using ImageDecryptor = std::function<Task<QByteArray>(QByteArray bytes, QString url)>;

namespace DecryptDispatcher {

// The header that carries a decryptor id from an image view to the file service; it is never sent.
inline constexpr QStringView header = u"x-decrypt-id";

// Replaces a decryptor stored under the same id.
void registerDecryptor(const QString& id, ImageDecryptor decryptor);
void unregister(const QString& id);
std::optional<ImageDecryptor> get(const QString& id);

}  // namespace DecryptDispatcher
