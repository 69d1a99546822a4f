// Lets an edit of a text field through only when the new text matches a regular expression.
#pragma once
#include <QValidator>
#include <regex>

class TextInputFormatterRegExp : public QValidator {
    Q_OBJECT
public:
    // An ECMAScript pattern, case-sensitive, searched anywhere in the text: anchor it to judge the
    // whole. Throws std::regex_error for a pattern that is no regular expression.
    explicit TextInputFormatterRegExp(const QString& pattern, QObject* parent = nullptr);

    bool accepts(const QString& text) const;
    // A refused edit leaves the field's text and caret as they were.
    State validate(QString& input, int& position) const override;

private:
    std::wregex _regExp;
};
