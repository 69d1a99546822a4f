// The clock, size and address texts shown to users, and the " | " joining of short texts.
#pragma once
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

namespace Utils {

// Minutes and seconds, or hours, minutes and seconds, each of at least two digits: 05:07, 01:02:03.
// The sign is dropped and the milliseconds are cut.
QString formatTimestamp(std::int64_t milliseconds);

// Like formatTimestamp, but the hours have no leading zero: 05:07, 1:02:03.
QString formatDuration(std::chrono::microseconds span);

// 512B, 1.50K, 1.00M, 1.00G, 1.00T: each unit is 1024 of the one before, always two decimals.
QString getFileSizeText(std::int64_t bytes);

// Puts the scheme of `base` in front of a scheme-relative address ("//host/path"); "http:" when the
// base has no "://" after its first character.
QString fixUrl(const QString& address, const QString& base);

// Absent or without characters; a text of blanks is not empty.
inline bool empty(const std::optional<QString>& text) { return !text || text->isEmpty(); }

// Joins non-empty texts with " | ": site, work and chapter on one line.
class StrLinkBuilder {
public:
    static constexpr QStringView separator = u" | ";

    explicit StrLinkBuilder(QString first) : _text(std::move(first)) {}
    StrLinkBuilder& link(const QString& part);
    const QString& text() const { return _text; }

private:
    QString _text;
};

StrLinkBuilder link(const QString& first, const QString& second);

}  // namespace Utils
