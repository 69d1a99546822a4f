// Which of the companion library's three descramblers restores a comic page, chosen by its address.
#pragma once
#include "utils/task.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace MangaDescramble {

// The first cuts by album and page, the second into four columns, the third by the whole address.
enum class Kind { ByAlbumPage, Columns, ByAddress };

// The patterns (ECMAScript regular expressions) of the three kinds; the build's settings unless a test
// replaced them. An empty pattern matches nothing, so by default no page is descrambled.
std::array<QString, 3> patterns();
void setPatterns(std::array<QString, 3> patterns);

// The kind whose pattern matches somewhere in `url`, the first one in order.
std::optional<Kind> kindOf(const QString& url);

// The album and page that the first descrambler is keyed by: the pattern's first two groups when it has
// them, else the last two runs of digits in the address's path.
std::optional<std::pair<QString, QString>> albumAndPage(const QString& url);

// The restored picture; throws when the address gives no album and page, or the companion refuses.
Task<QByteArray> restore(Kind kind, QString url, QByteArray bytes);

}  // namespace MangaDescramble
