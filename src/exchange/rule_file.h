// Rule files (.kvz): a rule-source object as plain JSON, or enciphered behind one of two leading marks.
#pragma once
#include "utils/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <stdexcept>

namespace RuleFile {

enum class Form {
    Plain,   // the JSON text itself
    Magic,   // the 7 bytes FF 80 40 20 10 08 04, then XXTEA under key A
    Header,  // "@header:v1", then XXTEA under key B (the key of locked rules)
};

// Rule data too short to be told apart (fewer than 10 bytes).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The form a shared file takes: plain unless enciphered; enciphered files holding a locked
// rule (an entry with "encrypt") use the header form, others the magic form.
Form formFor(const Json& source, bool encrypt);

// The file's bytes: `source` as compact JSON text in the given form.
QByteArray write(const Json& source, Form form);

// The form told by the leading bytes. Throws Error for fewer than 10 bytes.
Form formOf(QByteArrayView bytes);

// The decoded JSON value of rule data of any form. Throws Error, Xxtea::Error (a wrong
// key or a cut file) or JsonText::ParseError (malformed UTF-8, no JSON, an empty text).
Json decryptRule(QByteArrayView bytes);

}  // namespace RuleFile
