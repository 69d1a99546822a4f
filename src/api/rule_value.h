// The dynamic values that rule steps hand each other, and the text form the rule language gives them.
#pragma once
#include "utils/json.h"

#include <QString>
#include <QStringView>

namespace RuleValue {

// A text unchanged; whole numbers in decimal; other numbers in shortest form with ".0" for
// whole values; "true"/"false"; nothing as "null"; lists as "[a, b]"; maps as "{k: v}".
QString textOf(const Json& value);

// Nothing, an empty text, an empty list or map. Numbers and booleans are never empty.
bool isEmpty(const Json& value);

// White space as rules define it: ECMAScript's, with U+0085.
bool isSpace(char16_t c);

// Leading and trailing white space removed, as rules define it (Unicode spaces, U+3000, U+FEFF).
QString trimmed(QStringView text);
QStringView trimmedStart(QStringView text);

// A list's elements that are not nothing, in text form, trimmed, empty ones dropped.
QStringList cleanTexts(const Json& list);

}  // namespace RuleValue
