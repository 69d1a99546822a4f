// The character references of HTML text (&ldquo; &#8220; &#x201C;), decoded as an HTML parser decodes them.
#pragma once
#include <QString>
#include <QStringView>

namespace HtmlEntities {

// Every named reference of HTML, and numeric ones in decimal or hexadecimal; the few names that HTML also
// knows without a semicolon are read so as well. A number of no character (zero, a surrogate, beyond
// U+10FFFF) is U+FFFD, and 0x80-0x9F are the characters windows-1252 gives those bytes. Anything else
// that begins with an ampersand stays as written.
QString decode(QStringView text);

// The text of a line of HTML, such as a feed article's title: its tags left out and its references decoded.
// A "<" that opens no tag stays.
QString plainText(QStringView html);

// The character of a named reference written with its semicolon ("nbsp;"), or an empty text.
QStringView named(QStringView nameWithSemicolon);

}  // namespace HtmlEntities
