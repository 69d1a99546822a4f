// The image decryptors of the open screens, by id: a screen registers its own while it is open.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Takes the fetched bytes and the picture's address; resumes with the bytes to show.
using ImageDecryptor = std::function<Task<QByteArray>(QByteArray bytes, QString url)>;
// The addresses whose bytes go to the decryptor even when they already are a picture (scrambled pages).
using PictureClaim = std::function<bool(const QString& url)>;

namespace DecryptDispatcher {

// The header that carries a decryptor id from an image view to the file service; it is never sent.
inline constexpr QStringView header = u"x-decrypt-id";

// Replaces a decryptor stored under the same id. Without a claim only bytes that are no known picture
// reach it.
void registerDecryptor(const QString& id, ImageDecryptor decryptor, PictureClaim claim = {});
void unregister(const QString& id);
std::optional<ImageDecryptor> get(const QString& id);
// Whether the decryptor of `id` takes `url`'s bytes even when they are a picture.
bool claims(const QString& id, const QString& url);

}  // namespace DecryptDispatcher
