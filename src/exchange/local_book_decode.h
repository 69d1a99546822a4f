// The text of a local TXT book, which comes in UTF-8, GBK (or GB18030), Big5 or UTF-16 without saying which.
#pragma once
#include <QByteArray>
#include <QString>

namespace AutoDecode {

// Marked UTF-8 (EF BB BF, more than three bytes) is UTF-8, the mark kept; marked UTF-16 (FF FE or FE FF) is
// UTF-16 in that byte order. A start whose zero bytes stand on one side of the byte pairs is UTF-16 too.
// So is text that is no UTF-8 and whose byte pairs, in one order, nearly all are Chinese characters,
// punctuation or ASCII. Otherwise the bytes from the first non-ASCII one on are judged on enough of the
// file: the reading as UTF-8 or as the legacy Chinese encodings that meets fewer faults wins, so that a
// few stray bytes do not turn the choice; between GB18030 and Big5, the reading with more common characters.
QString autoReadBytes(const QByteArray& bytes);
// Throws std::runtime_error with the reason when the file cannot be read.
QString autoReadFile(const QString& path);

QString utf8(const QByteArray& bytes);  // malformed sequences become U+FFFD

}  // namespace AutoDecode
