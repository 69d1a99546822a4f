#include "exchange/local_book_decode.h"

#include "utils/gb_table.h"

#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

namespace AutoDecode {

namespace {

// How much of the file past its first non-ASCII byte the judgement reads.
constexpr qsizetype judged = qsizetype(64) * 1024;

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Whether the bytes from `from` on, up to the judged length, are well-formed UTF-8; a sequence cut by the
// end of the judged stretch (not of the file) does not count against it.
bool looksUtf8(const QByteArray& bytes, qsizetype from) {
    const qsizetype end = std::min(bytes.size(), from + judged);
    for (qsizetype i = from; i < end;) {
        const auto byte = std::uint8_t(bytes[i]);
        int length = byte < 0x80             ? 1
                     : (byte & 0xE0) == 0xC0 ? 2
                     : (byte & 0xF0) == 0xE0 ? 3
                     : (byte & 0xF8) == 0xF0 ? 4
                                             : 0;
        if (length == 0 || (length == 2 && byte < 0xC2)) return false;
        if (i + length > bytes.size()) return false;  // cut at the end of the file: not UTF-8
        if (i + length > end) return true;            // cut by the judged stretch only
        for (int k = 1; k < length; ++k)
            if (!continuation(std::uint8_t(bytes[i + k]))) return false;
        i += length;
    }
    return true;
}

// Whether the bytes from `from` on read as GBK codes, up to the judged length.
bool looksGbk(const QByteArray& bytes, qsizetype from) {
    const qsizetype end = std::min(bytes.size(), from + judged);
    for (qsizetype i = from; i < end;) {
        const auto lead = std::uint8_t(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) return false;
        if (!GbTable::lookup(lead, std::uint8_t(bytes[i + 1]))) return false;
        i += 2;
    }
    return true;
}

}  // namespace

QString utf8(const QByteArray& bytes) {
    // A byte-order mark is kept as the character U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString decodeGBK(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    for (; i < bytes.size() - 1;) {
        const auto byte = std::uint8_t(bytes[i]);
        if (byte >= 0x80) {
            if (const char16_t code = GbTable::lookup(byte, std::uint8_t(bytes[i + 1]))) text += QChar(code);
            i += 2;
        } else {
            text += QChar(char16_t(byte));
            ++i;
        }
    }
    if (i < bytes.size()) text += QChar(char16_t(std::uint8_t(bytes[i])));  // a last single byte stands for itself
    return text;
}

QString autoReadBytes(const QByteArray& bytes) {
    if (bytes.size() > 3 && bytes.startsWith("\xEF\xBB\xBF")) return utf8(bytes);
    qsizetype first = 0;
    while (first < bytes.size() && std::uint8_t(bytes[first]) < 0x80) ++first;
    if (first == bytes.size()) return QString::fromLatin1(bytes);
    const QString ascii = QString::fromLatin1(bytes.left(first));
    const QByteArray rest = bytes.mid(first);
    if (looksUtf8(bytes, first)) return ascii + utf8(rest);
    if (looksGbk(bytes, first)) return ascii + decodeGBK(rest);
    return ascii + utf8(rest);
}

QString autoReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取文件: %1").arg(file.errorString()).toStdString());
    return autoReadBytes(file.readAll());
}

}  // namespace AutoDecode
