/*
 * Turns a regular expression search into Acceptable or Invalid, never Intermediate, so half-typed
 * text must match the pattern too.
 */
#include "widget/text_input_formatter.h"

TextInputFormatterRegExp::TextInputFormatterRegExp(const QString& pattern, QObject* parent)
    : QValidator(parent), _regExp(pattern.toStdWString(), std::regex::ECMAScript) {}

bool TextInputFormatterRegExp::accepts(const QString& text) const {
    return std::regex_search(text.toStdWString(), _regExp);
}

QValidator::State TextInputFormatterRegExp::validate(QString& input, int&) const {
    return accepts(input) ? Acceptable : Invalid;
}
