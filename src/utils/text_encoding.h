// Character encodings as text from outside names them: every label of the WHATWG Encoding Standard maps to
// its encoding in one table, and each encoding has one decoder, used by pages, books and scripts alike.
#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>

namespace TextEncoding {

#include "utils/encoding_list.inc"

// The encoding of a label, as the standard looks it up: ASCII white space around it trimmed, ASCII letters
// in any case. None for a label the standard does not know.
std::optional<Encoding> forLabel(QStringView label);

// The standard's name of the encoding ("UTF-8", "GBK", "windows-1252", ...).
QString nameOf(Encoding encoding);

struct Mark {
    Encoding encoding;
    int length;
};
// The encoding a byte-order mark at the start of `bytes` stands for (UTF-8, UTF-16LE or UTF-16BE).
std::optional<Mark> byteOrderMark(QByteArrayView bytes);

// The label of the first charset declared in `text`: "charset", optional white space, "=", white space or
// quotes, and the name up to the next quote, semicolon, white space or ">". None without such a name.
std::optional<QString> charsetIn(QStringView text);

// What a document says of its own encoding, read from its bytes: the encoding of an XML declaration at its
// start, else that of the first <meta> tag, wherever it stands, whose charset the standard knows. A document
// cannot declare UTF-16 in its own ASCII text (it is read as UTF-8), and x-user-defined is windows-1252, as
// browsers have it.
std::optional<Encoding> declaredIn(QByteArrayView bytes);

// Appends the text of `bytes` in `encoding`. A byte or sequence that stands for no character becomes one
// U+FFFD and the bytes after it are read anew, so a stray byte costs one character. In GBK and gb18030 a
// last lone lead byte stands for the character of its value. A byte-order mark is not removed here.
void decodeInto(QString& out, QByteArrayView bytes, Encoding encoding);
QString decode(QByteArrayView bytes, Encoding encoding);

}  // namespace TextEncoding
