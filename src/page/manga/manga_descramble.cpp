#include "page/manga/manga_descramble.h"

#include "api/ecma_regex.h"
#include "companion/rust_api.h"
#include "utils/build_settings.h"

#include <QUrl>

namespace MangaDescramble {

namespace {

std::array<QString, 3>& stored() {
    static std::array<QString, 3> current{QString::fromUtf8(BuildSettings::descramblePatterns1),
                                          QString::fromUtf8(BuildSettings::descramblePatterns2),
                                          QString::fromUtf8(BuildSettings::descramblePatterns3)};
    return current;
}

std::optional<EcmaRegex::Match> matchOf(const QString& pattern, const QString& url, int* groups = nullptr) {
    if (pattern.isEmpty()) return std::nullopt;
    try {
        const EcmaRegex regex(pattern);
        if (groups) *groups = regex.groupCount();
        return regex.find(url);
    } catch (const RegexError&) {
        return std::nullopt;  // a pattern that does not compile matches nothing
    }
}

}  // namespace

std::array<QString, 3> patterns() { return stored(); }

void setPatterns(std::array<QString, 3> patterns) { stored() = std::move(patterns); }

std::optional<Kind> kindOf(const QString& url) {
    const auto& all = stored();
    for (int i = 0; i < 3; ++i)
        if (matchOf(all[size_t(i)], url)) return Kind(i);
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> albumAndPage(const QString& url) {
    int groups = 0;
    if (const auto match = matchOf(stored()[0], url, &groups); match && groups >= 2 && match->took(1) && match->took(2))
        return std::pair{match->group(url, 1).toString(), match->group(url, 2).toString()};
    const QString path = QUrl(url).path();
    QStringList numbers;
    QString run;
    for (const QChar c : path + u'/') {
        if (c.isDigit()) {
            run += c;
        } else if (!run.isEmpty()) {
            numbers << run;
            run.clear();
        }
    }
    if (numbers.size() < 2) return std::nullopt;
    return std::pair{numbers[numbers.size() - 2], numbers.back()};
}

Task<QByteArray> restore(Kind kind, QString url, QByteArray bytes) {
    switch (kind) {
        case Kind::ByAlbumPage: {
            const auto key = albumAndPage(url);
            if (!key) throw std::runtime_error("图片地址里没有漫画编号和页码");
            co_return co_await RustApi::decodeJmComic(key->first, key->second, std::move(bytes));
        }
        case Kind::Columns: co_return co_await RustApi::decodeMwComic(std::move(bytes));
        case Kind::ByAddress: co_return co_await RustApi::decodeRmComic(std::move(url), std::move(bytes));
    }
    co_return bytes;
}

}  // namespace MangaDescramble
