/*
 * Turns a rule source into the bytes of a rule file and back. On reading, the leading bytes alone
 * decide: formOf picks the form, the mark is cut off, and the rest is deciphered and parsed. On
 * writing, the caller picks the form first, normally with formFor, and the JSON text follows the
 * mark in enciphered form, or stands alone when plain.
 */
#include "exchange/rule_file.h"

#include "utils/build_settings.h"
#include "utils/xxtea.h"

#include <nlohmann/json.hpp>

namespace {

constexpr char magic[] = {char(0xFF), char(0x80), char(0x40), char(0x20), char(0x10), char(0x08), char(0x04)};
// The array has no closing NUL, so sizeof gives exactly the 7 bytes of the mark.
constexpr QByteArrayView magicMark(magic, sizeof(magic));
constexpr QByteArrayView headerMark("@header:v1");

// Every form but Magic gets key B, so this is to be called for the two enciphered forms only.
QByteArrayView keyOf(RuleFile::Form form) {
    return QByteArrayView(form == RuleFile::Form::Magic ? BuildSettings::ruleKeyA : BuildSettings::ruleKeyB);
}

}  // namespace

namespace RuleFile {

Form formFor(const Json& source, bool encrypt) {
    if (!encrypt) return Form::Plain;
    // One locked rule is enough to put the whole file, unlocked rules included, under the header
    // form.
    for (const Json& rule : source)
        if (rule.is_object() && rule.contains("encrypt")) return Form::Header;
    return Form::Magic;
}

QByteArray write(const Json& source, Form form) {
    const std::string text = JsonText::dump(source);
    switch (form) {
        case Form::Plain: return QByteArray::fromStdString(text);
        case Form::Magic: return magicMark.toByteArray() + Xxtea::encrypt(QByteArrayView(text), keyOf(form));
        case Form::Header: return headerMark.toByteArray() + Xxtea::encrypt(QByteArrayView(text), keyOf(form));
    }
    return {};
}

Form formOf(QByteArrayView bytes) {
    // The floor is the length of the longer mark and holds for plain text too: "{}" has 2 bytes
    // and is refused.
    if (bytes.size() < headerMark.size()) throw Error("规则文件不完整: 不足10个字节");
    if (bytes.startsWith(magicMark)) return Form::Magic;
    if (bytes.startsWith(headerMark)) return Form::Header;
    return Form::Plain;
}

Json decryptRule(QByteArrayView bytes) {
    const Form form = formOf(bytes);
    switch (form) {
        case Form::Plain: return JsonText::parse(bytes);
        case Form::Magic:
            return JsonText::parse(QByteArrayView(Xxtea::decrypt(bytes.sliced(magicMark.size()), keyOf(form))));
        case Form::Header:
            return JsonText::parse(QByteArrayView(Xxtea::decrypt(bytes.sliced(headerMark.size()), keyOf(form))));
    }
    return {};
}

}  // namespace RuleFile
