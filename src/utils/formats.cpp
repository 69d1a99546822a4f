/*
 * Builds short display texts for times, sizes and addresses without keeping any state. Both clock
 * functions work on a magnitude, split it by division and remainder, and put the hours in front
 * only when there are any. The joiner grows its own text and returns itself, so calls can be
 * chained.
 */
#include "utils/formats.h"

#include <cstdlib>

namespace Utils {

namespace {

// Expects a value of zero or more, so callers drop the sign first. Larger values are not cut: 123
// hours keep three digits.
QString twoDigits(std::int64_t value) {
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

}  // namespace

QString formatTimestamp(std::int64_t milliseconds) {
    // The magnitude of the smallest value does not fit; it is a time nobody shows.
    const std::int64_t ms = milliseconds == INT64_MIN ? INT64_MAX : std::llabs(milliseconds);
    const std::int64_t hours = ms / 3'600'000;
    const std::int64_t minutes = ms % 3'600'000 / 60'000;
    const std::int64_t seconds = ms % 60'000 / 1'000;
    const QString tail = twoDigits(minutes) + u':' + twoDigits(seconds);
    return hours == 0 ? tail : twoDigits(hours) + u':' + tail;
}

QString formatDuration(std::chrono::microseconds span) {
    const bool negative = span.count() < 0;
    const std::int64_t total = std::chrono::duration_cast<std::chrono::seconds>(negative ? -span : span).count();
    const std::int64_t hours = total / 3600;
    const QString tail = twoDigits(total % 3600 / 60) + u':' + twoDigits(total % 60);
    const QString text = hours == 0 ? tail : QString::number(hours) + u':' + tail;
    // Anything under a second cuts to zero and loses its minus: -500 ms reads 00:00, -65 s reads
    // -01:05.
    return negative && total > 0 ? u'-' + text : text;
}

QString getFileSizeText(std::int64_t bytes) {
    constexpr double unit = 1024.0;
    if (bytes < 1024) return QString::number(bytes) + u'B';
    const auto fixed = [bytes](double divisor, QChar letter) {
        return QString::number(double(bytes) / divisor, 'f', 2) + letter;
    };
    // The unit is picked before rounding, so 1048575 bytes still read 1024.00K.
    if (bytes < 1024LL * 1024) return fixed(unit, u'K');
    if (bytes < 1024LL * 1024 * 1024) return fixed(unit * unit, u'M');
    if (bytes < 1024LL * 1024 * 1024 * 1024) return fixed(unit * unit * unit, u'G');
    return fixed(unit * unit * unit * unit, u'T');
}

QString fixUrl(const QString& address, const QString& base) {
    const qsizetype separator = base.indexOf(u"://");
    if (separator > 0) return base.left(separator + 1) + address;
    return QStringLiteral("http:") + address;
}

StrLinkBuilder& StrLinkBuilder::link(const QString& part) {
    // An empty first text takes the next part without a separator in front.
    if (_text.isEmpty())
        _text = part;
    else if (!part.isEmpty())
        _text += separator.toString() + part;
    return *this;
}

StrLinkBuilder link(const QString& first, const QString& second) {
    StrLinkBuilder builder(first);
    builder.link(second);
    return builder;
}

}  // namespace Utils
