// The twelve functions of the companion library, as the rest of Korvi calls them.
#pragma once
#include "companion/rust_lib.h"

#include <QStringList>

namespace RustApi {

using Companion::ConvType;

QString convText(const QString& text, ConvType target);

// A handle names one parsed document until it is removed; each is removed exactly once.
int cssCreateParser(const QString& html);
QStringList cssGetElements(int handle, const QString& rule);
void cssRemoveParser(int handle);
int xpathCreateParser(const QString& markup);
QStringList xpathGetElements(int handle, const QString& rule);
void xpathRemoveParser(int handle);

Task<QByteArray> decodeJmComic(QString id, QString page, QByteArray image);
Task<QByteArray> decodeMwComic(QByteArray image);
Task<QByteArray> decodeRmComic(QString url, QByteArray image);

// Starts one request; what it reports arrives on the message stream.
Task<> httpRequestStream(Companion::RustRequest request);

// Every HTTP message from now on goes to `onMessage`; `onEnd` runs once when the stream ends
// (with the error that ended it, or none). The returned port closes the stream.
std::int64_t setHttpStreamSink(std::function<void(const Companion::RustHttpMessage&)> onMessage,
                               std::function<void(std::optional<QString> error)> onEnd);

}  // namespace RustApi
