// The novel reader's text layout: a chapter laid out by Qt's text layout in the reading settings, cut into
// pages at whole lines, and positions within it kept as character offsets so that a resize or another font
// size finds the same place.
#pragma once
#include "page/novel/novel_text.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

// The reading settings that the layout and the page draw with.
struct NovelStyle {
    QFont font;
    QFont titleFont;
    qreal lineHeight = 1.5;  // times the font's natural line height
    qreal paragraphGap = 0;
    qreal titleTop = 0;
    qreal titleGap = 20;
    bool titleCentered = false;
    int indentation = 2;  // ideographic spaces before a paragraph
    QMarginsF margins;    // around the text area
    qreal footerHeight = 20;
    bool footerDivider = false;
    QColor text;
    QColor background;
    QString backgroundImage;   // the full path of the picture under the text; empty for none
    int backgroundFit = 0;     // as "novel_bgImg_fit"
    int backgroundFilter = 0;  // as "novel_bgImg_filter"

    static NovelStyle fromProfile();
};

// One page: a stretch of the laid-out chapter, from the top of its first line to the bottom of its last.
struct NovelPageSpan {
    qreal top = 0;
    qreal bottom = 0;
    int start = 0;  // the character offset of its first line
};

class LaidChapter {
public:
    // `area` is the text area: its width for the lines and, when positive, its height for the pages.
    static LaidChapter layout(const ChapterText& chapter, const NovelStyle& style, QSizeF area);

    qreal height() const { return _height; }
    int length() const { return _length; }  // characters of the chapter's text, pictures counting one
    const std::vector<NovelPageSpan>& pages() const { return _pages; }
    int pageOf(int offset) const;
    // The offset of the first line whose bottom lies below `y`, and the top of the line holding `offset`.
    int offsetAt(qreal y) const;
    qreal yOf(int offset) const;
    // The top of the first line not wholly above `y`, and the top of the first line starting at `y` or below;
    // none past the last line.
    std::optional<qreal> lineTopBelow(qreal y) const;
    std::optional<qreal> lineTopFrom(qreal y) const;
    // The pictures' addresses and where they lie, for the view to draw.
    struct Picture {
        QString address;
        QRectF box;
    };
    const std::vector<Picture>& pictures() const { return _pictures; }

    // The text of a page's lines as laid out, without the indentation: the pages of a chapter, one after
    // another, give its title and paragraphs exactly once.
    QString textOfPage(int page) const;
    // The same of the lines that lie wholly between `top` and `bottom`.
    QString textBetween(qreal top, qreal bottom) const;

    // The whole paragraph (or title) whose line lies at `y`, without indentation; empty between lines.
    QString paragraphAt(qreal y) const;

    // Draws the lines that lie wholly between `top` and `bottom` (laid-out coordinates) with the layout's
    // origin at `origin`.
    void paint(QPainter& painter, QPointF origin, qreal top, qreal bottom, const QColor& color) const;

private:
    struct Line {
        int block;
        int line;  // in its block's layout; -1 for a picture
        qreal top;
        qreal bottom;
        int start;
    };
    std::vector<std::shared_ptr<QTextLayout>> _blocks;
    std::vector<int> _indents;  // of each block
    std::vector<Line> _lines;
    std::vector<NovelPageSpan> _pages;
    std::vector<Picture> _pictures;
    qreal _height = 0;
    int _length = 0;
};
