/*
 * Turns raw chapter blocks into a title and a list of text and picture paragraphs, and supplies
 * the filters for that work. prepare() goes line by line: pictures are split off first, the
 * filters then run on what is left, and the Chinese conversion comes last, in one call for the
 * whole chapter. activeFilters() reads the stored filters and orders them with sortFilters();
 * prepare() applies the list in the order it is given.
 */
#include "page/novel/novel_text.h"

#include "companion/rust_api.h"
#include "utils/stable_sort.h"

#include <QRegularExpression>

namespace NovelText {

namespace {

// The address of a picture line, or none for a text line.
std::optional<QString> pictureOf(const QString& line) {
    // "@img:" is five characters. An address of only blanks comes back as an empty string, not as
    // none, so prepare() still sees a picture line and drops it.
    if (line.startsWith(QLatin1String("@img:"))) return line.mid(5).trimmed();
    static const QRegularExpression tag(QStringLiteral(R"(^<img\b[^>]*?\bsrc\s*=\s*["']?([^"'\s>]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Two cheap tests spare ordinary text lines the regular expression.
    if (!line.startsWith(u'<') || !line.contains(QLatin1String("img"), Qt::CaseInsensitive)) return std::nullopt;
    const auto match = tag.match(line);
    if (match.hasMatch()) return match.captured(1);
    return std::nullopt;
}

}  // namespace

ChapterText prepare(const QString& title, const QStringList& content, const std::vector<NovelContentFilter>& filters,
                    std::int64_t convert) {
    std::vector<std::pair<QRegularExpression, QString>> replacements;
    for (const NovelContentFilter& filter : filters) {
        // A filter with no enable value counts as enabled; an empty expression is left out because
        // it would match at each position.
        if (!filter.enable.value_or(true) || !filter.src || filter.src->isEmpty()) continue;
        QRegularExpression expression(*filter.src);
        if (!expression.isValid()) continue;  // a broken filter is skipped, the others still apply
        replacements.emplace_back(std::move(expression), filter.to.value_or(QString()));
    }
    const auto converted = [convert](const QString& text) {
        if (convert == 1) return RustApi::convText(text, RustApi::ConvType::zhCn);
        if (convert == 2) return RustApi::convText(text, RustApi::ConvType::zhTw);
        return text;
    };
    ChapterText chapter;
    chapter.title = title;
    for (const QString& block : content) {
        for (QString line : block.split(u'\n')) {
            line = line.trimmed();
            if (line.isEmpty()) continue;
            // Pictures leave the loop before the filters run, so no filter can alter an address.
            if (const auto picture = pictureOf(line)) {
                if (!picture->isEmpty()) chapter.paragraphs.push_back({*picture, true});
                continue;
            }
            // An <img> tag from which no src could be read: dropped, so that its markup does not
            // show as text.
            if (line.startsWith(QLatin1String("<img"), Qt::CaseInsensitive)) continue;
            // Each filter works on the result of the one before, so their order can change the
            // text.
            for (const auto& [expression, to] : replacements) line.replace(expression, to);
            line = line.trimmed();
            if (!line.isEmpty()) chapter.paragraphs.push_back({line, false});
        }
    }
    if (convert == 1 || convert == 2) {
        // One conversion for the whole chapter: the title and the text paragraphs, a line each.
        QStringList lines{chapter.title};
        for (const NovelParagraph& paragraph : chapter.paragraphs)
            if (!paragraph.picture) lines << paragraph.text;
        const QStringList done = converted(lines.join(u'\n')).split(u'\n');
        // The lines are matched by position, so the result is used only when the count is
        // unchanged: a title and three text paragraphs must come back as four lines. Otherwise the
        // title and all paragraphs stay unconverted.
        if (done.size() == lines.size()) {
            chapter.title = done.front();
            qsizetype next = 1;
            for (NovelParagraph& paragraph : chapter.paragraphs)
                if (!paragraph.picture) paragraph.text = done[next++];
        }
    }
    return chapter;
}

std::vector<NovelContentFilter> activeFilters() {
    std::vector<NovelContentFilter> filters;
    try {
        for (NovelContentFilter& filter : NovelContentFulterManage::getAllSync())
            if (filter.enable.value_or(true)) filters.push_back(std::move(filter));
    } catch (const std::exception&) {
        return {};  // no store: no filters
    }
    sortFilters(filters);
    return filters;
}

void sortFilters(std::vector<NovelContentFilter>& filters) {
    // The add time is negated so that one "greater than" serves both orders. Pin and add times (5,
    // 20), (0, 10), (0, 30) compare as (5, -20), (0, -10), (0, -30) and stay in that order.
    stableSort(filters, [](const auto& a, const auto& b) {
        return std::pair(a.topTime.value_or(0), -a.addTime.value_or(0)) >
               std::pair(b.topTime.value_or(0), -b.addTime.value_or(0));
    });
}

}  // namespace NovelText
