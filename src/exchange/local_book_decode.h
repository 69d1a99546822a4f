// The text of a local TXT book, which comes in UTF-8 or GBK without saying which.
#pragma once
#include <QByteArray>
#include <QString>

namespace AutoDecode {

// Marked UTF-8 (EF BB BF, more than three bytes) is UTF-8, the mark kept. Otherwise the first non-ASCII
// bytes decide, judged on enough of the file: a start that is well-formed UTF-8 is UTF-8, one that reads
// as GBK codes is GBK; anything else is read as UTF-8 with replacement characters.
QString autoReadBytes(const QByteArray& bytes);
// Throws std::runtime_error with the reason when the file cannot be read.
QString autoReadFile(const QString& path);

QString utf8(const QByteArray& bytes);       // malformed sequences become U+FFFD
QString decodeGBK(const QByteArray& bytes);  // codes the table lacks are dropped

}  // namespace AutoDecode
