/*
 * Turns a prepared chapter into positioned lines, pictures and pages, and answers where a
 * character offset or a height lies in it. fromProfile gathers the settings, layout does all
 * measuring once, and the other methods only read the result. Two scales run through everything:
 * y, counted down the whole chapter, and the offset, which counts the characters of the text
 * without title and indentation. Because offsets do not depend on font or width, a reading place
 * survives a new layout.
 */
#include "page/novel/novel_layout.h"

#include "database/profile.h"
#include "page/novel/novel_background.h"
#include "widget/theme.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

NovelStyle NovelStyle::fromProfile() {
    const Profile& profile = Profile::instance();
    NovelStyle style;
    style.font = Theme::font(TextStyle::Body);
    const QString family = profile.novelFontFamily();
    // A font file's name stands for the font that start-up loaded from it, when it did; Qt would try that
    // font only after the fallbacks.
    const QStringList loaded = QFont::substitutes(family);
    // A name with a dot is used only when substitutes are registered for it; otherwise the theme's
    // body font stays. "my.ttf" with the substitute "My" gives "my.ttf", "My", then the theme's
    // families.
    if (!family.isEmpty() && (!family.contains(u'.') || !loaded.isEmpty()))
        style.font.setFamilies(QStringList{family} + loaded + style.font.families());
    style.font.setPixelSize(int(profile.novelFontSize()));
    style.font.setBold(profile.novelFontBold());
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, profile.novelFontSpacing());
    // Copied after family and letter spacing are set, so the title shares them and differs in size
    // and weight.
    style.titleFont = style.font;
    style.titleFont.setPixelSize(int(profile.novelTitleFontSize()));
    style.titleFont.setBold(true);
    style.lineHeight = profile.novelHeight();
    style.paragraphGap = profile.novelParagraphPadding();
    style.titleTop = profile.novelTitleTop();
    style.titleGap = profile.novelTitleInterval();
    style.titleCentered = profile.novelTitleCenter() == 1;
    style.indentation = int(profile.novelIndentation());
    const qreal side = profile.novelLeftPadding();
    style.margins = QMarginsF(side, profile.novelTopPadding(), side, profile.novelBottomPadding());
    style.footerHeight = profile.navelFooterHeight();
    style.footerDivider = profile.novelFooterDivider() == 1;
    // fromRgba keeps the alpha of the stored colour, which the plain QRgb constructor would drop.
    style.text = QColor::fromRgba(QRgb(profile.novelFontColor()));
    style.background = QColor::fromRgba(QRgb(profile.novelBackgroundColor()));
    style.backgroundImage = NovelBackground::pathOf(profile.novelBackgroundImg());
    style.backgroundFit = int(profile.getNovelBackgroundFit());
    style.backgroundFilter = int(*profile.getValue<std::int64_t>(QStringLiteral("novel_bgImg_filter"), 0));
    return style;
}

LaidChapter LaidChapter::layout(const ChapterText& chapter, const NovelStyle& style, QSizeF area) {
    LaidChapter laid;
    const qreal width = std::max<qreal>(40, area.width());
    // Without a height the chapter is not divided and becomes a single page.
    const qreal pageHeight = area.height() > 0 ? area.height() : 0;
    qreal y = style.titleTop;
    int offset = 0;

    const auto addText = [&](const QString& text, const QFont& font, bool title, int indent) {
        // The indentation is part of the laid text as full-width spaces, so each position read
        // from the layout has to be corrected by it.
        auto layout = std::make_shared<QTextLayout>(QString(indent, QChar(0x3000)) + text, font);
        QTextOption option(title && style.titleCentered ? Qt::AlignHCenter : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const int block = int(laid._blocks.size());
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            const qreal natural = line.height();
            const qreal step = natural * (title ? 1.2 : style.lineHeight);
            // The extra leading sits above the glyphs, so that the first line of a page starts at its top.
            line.setPosition(QPointF(0, y + (step - natural) / 2));
            // With offset 100 and indent 2, the first line starts at 100, and a line beginning at
            // character 20 of the laid text starts at 118. Title lines all carry the offset of the
            // text that follows.
            const int start = title ? offset : offset + std::max(0, line.textStart() - indent);
            laid._lines.push_back({block, line.lineNumber(), y, y + step, start});
            y += step;
        }
        layout->endLayout();
        laid._blocks.push_back(std::move(layout));
        laid._indents.push_back(indent);
        if (!title) offset += int(text.size()) + 1;
    };

    if (!chapter.title.isEmpty()) {
        addText(chapter.title, style.titleFont, true, 0);
        y += style.titleGap;
    }
    for (const NovelParagraph& paragraph : chapter.paragraphs) {
        if (paragraph.picture) {
            // At width 400 a picture is 300 high, but on a page 300 high only 240, so it always
            // fits on one page.
            const qreal height = std::min(width * 0.75, pageHeight > 0 ? pageHeight * 0.8 : width * 0.75);
            laid._pictures.push_back({paragraph.text, QRectF(0, y, width, height)});
            // A picture also counts as a line, with block -1, so that page breaks and offsets
            // include it; the text methods skip it.
            laid._lines.push_back({-1, -1, y, y + height, offset});
            // Empty entries keep _blocks and _indents in step, since a line's block number indexes
            // both.
            laid._blocks.push_back(nullptr);
            laid._indents.push_back(0);
            y += height + style.paragraphGap;
            offset += 1;
            continue;
        }
        addText(paragraph.text, style.font, false, style.indentation);
        y += style.paragraphGap;
    }
    laid._height = y;
    laid._length = offset;

    // Pages start at a line's top and hold whole lines only.
    if (pageHeight > 0) {
        for (const Line& line : laid._lines) {
            // With pages of 100 and lines of 30, the fourth line would end at 120 and opens a new
            // page at 90. A line taller than the page gets a page to itself.
            if (laid._pages.empty() || line.bottom - laid._pages.back().top > pageHeight) {
                laid._pages.push_back({line.top, line.bottom, line.start});
            } else {
                laid._pages.back().bottom = line.bottom;
            }
        }
    }
    // There is always at least one page, even for an empty chapter, and its height is not zero.
    if (laid._pages.empty()) laid._pages.push_back({0, std::max<qreal>(y, 1), 0});
    return laid;
}

// Lines (and pages) that start at the same offset, such as the title and the first line below it, are one
// place: the first of them is where that offset lies.
int LaidChapter::pageOf(int offset) const {
    // Pages starting at 0, 0, 50 and 120 give page 0 for offset 0 and page 2 for offset 60.
    int page = 0;
    for (size_t i = 0; i < _pages.size() && _pages[i].start <= offset; ++i)
        if (i == 0 || _pages[i].start != _pages[i - 1].start) page = int(i);
    return page;
}

int LaidChapter::offsetAt(qreal y) const {
    for (const Line& line : _lines)
        if (line.bottom > y + 0.5) return line.start;
    return _length;
}

// The line found may begin above y: for lines of 30, y 40 gives 30, while lineTopFrom gives 60.
std::optional<qreal> LaidChapter::lineTopBelow(qreal y) const {
    for (const Line& line : _lines)
        if (line.bottom > y + 0.5) return line.top;
    return std::nullopt;
}

std::optional<qreal> LaidChapter::lineTopFrom(qreal y) const {
    for (const Line& line : _lines)
        if (line.top >= y - 0.5) return line.top;
    return std::nullopt;
}

qreal LaidChapter::yOf(int offset) const {
    qreal top = 0;
    int last = -1;
    for (const Line& line : _lines) {
        if (line.start > offset) break;
        if (line.start != last) top = line.top, last = line.start;
    }
    return top;
}

QString LaidChapter::textOfPage(int page) const {
    if (page < 0 || page >= int(_pages.size())) return {};
    return textBetween(_pages[size_t(page)].top, _pages[size_t(page)].bottom);
}

// Takes only lines that lie wholly in the range and joins them with nothing between, not even at a
// paragraph's end.
QString LaidChapter::textBetween(qreal top, qreal bottom) const {
    QString text;
    for (const Line& line : _lines) {
        if (line.top < top - 0.5 || line.bottom > bottom + 0.5 || line.block < 0) continue;
        const QTextLayout& layout = *_blocks[size_t(line.block)];
        const QTextLine laidLine = layout.lineAt(line.line);
        int from = laidLine.textStart();
        int length = laidLine.textLength();
        const int indent = _indents[size_t(line.block)];
        // A first line from 0 with length 20 and indent 2 becomes from 2 with length 18.
        if (from < indent) length -= indent - from, from = indent;
        text += layout.text().mid(from, std::max(0, length));
    }
    return text;
}

// A picture or a gap between paragraphs gives an empty text; the title counts as a paragraph.
QString LaidChapter::paragraphAt(qreal y) const {
    for (const Line& line : _lines) {
        if (y < line.top || y >= line.bottom || line.block < 0) continue;
        return _blocks[size_t(line.block)]->text().mid(_indents[size_t(line.block)]);
    }
    return {};
}

// Lines keep their chapter coordinates and `origin` is added, so a page whose top is 90 appears at
// 0 with an origin of -90. Pictures are not drawn here.
void LaidChapter::paint(QPainter& painter, QPointF origin, qreal top, qreal bottom, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    for (const Line& line : _lines) {
        if (line.top < top - 0.5 || line.bottom > bottom + 0.5 || line.block < 0) continue;
        const QTextLayout& layout = *_blocks[size_t(line.block)];
        layout.lineAt(line.line).draw(&painter, origin);
    }
    painter.restore();
}
