/*
 * Draws works in item views as a list row, a tall card or a grid cell. Each paint takes a
 * WorkCardText from the model's TextRole, has the style draw the item background, then adds the
 * cover, the texts and, where they apply, the badge, site label and selector. The drawing helpers
 * work downwards and hand back the bottom edge, from which the next part starts. Sizes given by
 * sizeHint must match what paint uses, so SearchItemList2 computes both through compactLayout.
 */
#include "widget/work_cards.h"

#include "widget/icons.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTextLayout>

namespace {

// Margins of the list row and the tall card; the grid cell uses 6 on every side instead.
constexpr int padX = 12;
constexpr int padY = 5;
constexpr int gap = 5;

QFont titleFont(bool large = false) {
    QFont font = Theme::font(large ? TextStyle::TitleSmall : TextStyle::Label);
    font.setWeight(QFont::Bold);
    return font;
}

QFont smallFont() {
    QFont font = Theme::font(TextStyle::Body);
    font.setPixelSize(13);
    return font;
}

// At most `maxLines` lines of `text` within `width`, the last one elided when the text runs on.
QStringList linesOf(const QString& text, const QFont& font, qreal width, int maxLines) {
    if (text.isEmpty() || width <= 0) return {};
    // Enough text for the lines shown; laying out a whole long description at every paint costs.
    const QString shown = text.left(qsizetype(maxLines) * 160);
    QStringList lines;
    QTextLayout layout(shown, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text the line takes, so it must be set before textLength is
        // read.
        line.setLineWidth(width);
        const bool last = lines.size() == maxLines - 1;
        // Eliding starts from all the text after the line's start. The wrapped part alone already
        // fits the width and would never get an ellipsis.
        const QString rest = shown.mid(line.textStart());
        if (last && line.textStart() + line.textLength() < text.size())
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        else
            lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Rounded up, so 16.3 counts as 17. Measuring and drawing both use it, which keeps computed
// heights equal to painted ones.
qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// Draws the lines from `top` down and returns the bottom.
qreal drawLines(QPainter* painter, const QStringList& lines, const QFont& font, const QColor& color, qreal left,
                qreal top, qreal width) {
    // Font and pen stay changed on return; the paint methods restore the painter at their end.
    painter->setFont(font);
    painter->setPen(color);
    const qreal height = lineHeight(font);
    for (const QString& line : lines) {
        painter->drawText(QRectF(left, top, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          line);
        top += height;
    }
    return top;
}

qreal drawLine(QPainter* painter, const QString& text, const QFont& font, const QColor& color, qreal left, qreal top,
               qreal width) {
    // An empty text still takes up its line, so what follows keeps its place from card to card.
    if (text.isEmpty()) return top + lineHeight(font);
    const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return drawLines(painter, {elided}, font, color, left, top, width);
}

QFont badgeFont() {
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(10);
    return font;
}

QSizeF badgeSize() {
    const QFontMetricsF metrics(badgeFont());
    // Leaves 4 pixels at each side of the text and 1 above and below. Titles reserve room by this
    // same size.
    return {metrics.horizontalAdvance(u"更新"_qs) + 8, metrics.height() + 2};
}

// The "更新" mark: white on the error red, its right edge at `right`, centred on `centerY`.
void drawBadge(QPainter* painter, qreal right, qreal centerY) {
    const QSizeF size = badgeSize();
    const QRectF box(right - size.width(), centerY - size.height() / 2, size.width(), size.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::color(ColorRole::Error));
    painter->drawRoundedRect(box, 3, 3);
    painter->setFont(badgeFont());
    painter->setPen(Theme::color(ColorRole::OnError));
    painter->drawText(box, Qt::AlignCenter, u"更新"_qs);
    painter->restore();
}

void drawSiteLabel(QPainter* painter, const QRectF& box, const QString& name) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::color(ColorRole::Tertiary), 1.2));
    painter->setBrush(Theme::color(ColorRole::TertiaryContainer));
    // The 1.2 pen is centred on the outline, so an inset of 0.6 keeps the whole stroke inside the
    // box.
    painter->drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
    QFont font = Theme::font(TextStyle::LabelSmall);
    painter->setFont(font);
    painter->setPen(Theme::color(ColorRole::OnTertiaryContainer));
    const QString elided = QFontMetricsF(font).elidedText(name, Qt::ElideRight, box.width() - 8);
    painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, elided);
    painter->restore();
}

bool selectedIn(const QStyleOptionViewItem& option) { return option.state & QStyle::State_Selected; }

// The round selector of the edit mode: an outline, or the primary colour with a check mark.
void drawSelector(QPainter* painter, const QPointF& center, bool selected, qreal radius = 11) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF circle(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::color(ColorRole::Primary));
        painter->drawEllipse(circle);
        painter->setFont(Icons::font(Icons::Shape::Filled, int(radius * 1.5)));
        painter->setPen(Theme::color(ColorRole::OnPrimary));
        // The icon font shows this word as a single mark; in a text font the letters would appear.
        painter->drawText(circle, Qt::AlignCenter, u"check"_qs);
    } else {
        painter->setPen(QPen(Theme::color(ColorRole::Outline), 1.6));
        painter->setBrush(Theme::color(ColorRole::Surface));
        // Half of the 1.6 pen falls outside the ellipse; the inset of 1 keeps it within the
        // circle.
        painter->drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

// When the role holds no WorkCardText, value() gives a default one, and the card is painted with
// empty texts.
WorkCardText textOf(const QModelIndex& index) { return index.data(WorkListModel::TextRole).value<WorkCardText>(); }

// An item view paints its items on the viewport, so an update of the view itself would not redraw
// them.
QWidget* repaintTarget(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport();
    return const_cast<QWidget*>(option.widget);
}

// The rectangle may still be empty when a size is asked for; the viewport's width then stands in,
// and 420 when there is no view.
int viewWidth(const QStyleOptionViewItem& option) {
    if (option.rect.width() > 0) return option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
    return 420;
}

// The compact card's lines for a width: the title and the text below the cover.
struct CompactLayout {
    QStringList title;
    QStringList text;
    qreal titleWidth = 0;
    int height = 0;
};

CompactLayout compactLayout(const WorkCardText& text, int width) {
    CompactLayout layout;
    const qreal inner = width - 2 * padX;
    // The badge's room is taken from every title line, because it is not yet known which one will
    // be the last.
    layout.titleWidth = inner - (text.updateFlag ? badgeSize().width() + gap : 0);
    layout.title = linesOf(text.name, titleFont(true), layout.titleWidth, 2);
    const QString below = text.shelf ? text.progress : text.description.simplified();
    layout.text = linesOf(below, smallFont(), inner, 5);
    // An empty title still counts as one line, as paint draws one blank line for it.
    const qreal titleHeight = std::max<qreal>(1, qreal(layout.title.size())) * lineHeight(titleFont(true));
    const qreal textHeight = qreal(layout.text.size()) * lineHeight(smallFont());
    // With two title lines of 22 and three text lines of 18 this is 5 + 44 + 5 + 200 + 5 + 54 + 5
    // + 1 = 319. The last 1 is the pixel row of the divider.
    layout.height = int(std::ceil(padY + titleHeight + gap + 200 + gap + textHeight + padY + 1));
    return layout;
}

}  // namespace

void WorkCardDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // The option is const, so the index is set on a copy. The style paints hover and selection
    // from its state.
    QStyleOptionViewItem panel = option;
    panel.index = index;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
}

void WorkCardDelegate::paintCover(QPainter* painter, const QRectF& box, const WorkCardText& text, qreal radius,
                                  ImageFit fit, const QStyleOptionViewItem& option) const {
    CoverLook look;
    look.radius = radius;
    look.fit = fit;
    // A value set in the options wins over the work's own flag.
    look.switchNetworkAdapter = _options.switchNetworkAdapter.value_or(text.switchNetworkAdapter);
    look.decryptId = _options.decryptId;
    ImagePaint::paintCover(*painter, box, text.cover, look, repaintTarget(option));
}

// ---- SearchItemList ----

QSize SearchItemList::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {viewWidth(option), height};
}

void SearchItemList::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WorkCardText text = textOf(index);
    // The view goes on using this painter for other items, so the font, pen and brush set below
    // must not leak out.
    painter->save();
    paintBackground(painter, option, index);
    QRectF inner = QRectF(option.rect).adjusted(padX, padY, -padX, -padY);
    if (_options.selectable) {
        drawSelector(painter, QPointF(inner.left() + 12, inner.center().y()), selectedIn(option));
        // The selector's circle spans 1 to 23 from the left edge; starting the cover at 36 leaves
        // 13 between them.
        inner.setLeft(inner.left() + 36);
    }
    const QRectF cover(inner.left(), inner.top(), 80, 110);
    paintCover(painter, cover, text, 3, ImageFit::Cover, option);

    const qreal left = cover.right() + 12;
    const qreal width = inner.right() - left;
    const QColor strong = Theme::color(ColorRole::OnSurface);
    const QColor soft = Theme::color(ColorRole::OnSurfaceVariant);
    const bool label = _options.siteLabels && !text.siteName.isEmpty();
    // As wide as the site's name, within a third of the column: hits of two sites must tell them apart.
    const qreal labelWidth =
        std::clamp(QFontMetricsF(Theme::font(TextStyle::LabelSmall)).horizontalAdvance(text.siteName) + 12, 48.0,
                   std::max(48.0, width / 3));
    // In a column 300 wide, a name measuring 40 gets a label of 52 and one measuring 150 is held
    // to 100. In a column of 120 the limit would be 40, so the inner max raises it to 48:
    // std::clamp needs an upper bound no lower than its lower one.
    const QRectF labelBox(inner.right() - 10 - labelWidth, inner.top() + 1, labelWidth, 20);

    // The title keeps clear of the site label and makes room for the badge at its end.
    qreal titleWidth = (label ? labelBox.left() - 8 : inner.right()) - left;
    if (text.updateFlag) titleWidth -= badgeSize().width() + gap;
    const QFont title = titleFont();
    // Elided here rather than while drawing, because the badge is placed by the width of the text
    // as shown.
    const QString name = QFontMetricsF(title).elidedText(text.name, Qt::ElideRight, titleWidth);
    qreal top = inner.top();
    drawLines(painter, {name}, title, strong, left, top, titleWidth);
    if (text.updateFlag)
        drawBadge(painter, left + QFontMetricsF(title).horizontalAdvance(name) + gap + badgeSize().width(),
                  top + lineHeight(title) / 2);
    // The height is added here for both cases, as the title's bottom from drawLines is not used.
    top += lineHeight(title) + 2;

    const QFont small = smallFont();
    top = drawLine(painter, text.durChapter, small, soft, left, top, width);
    // The shelf shows how far the reader got; the list shows who wrote the work and its tags.
    top = drawLine(painter, text.shelf ? text.progress : text.tagsAndAuthor, small, soft, left, top, width);
    top += gap;
    // simplified() turns line breaks into spaces, so a short first paragraph does not use up one
    // of the two lines.
    if (!text.shelf)
        drawLines(painter, linesOf(text.description.simplified(), small, width, 2), small, soft, left, top, width);
    else if (!text.latestChapter.isEmpty())
        drawLine(painter, u"新·"_qs + text.latestChapter, small, soft, left, top, width);

    if (label) drawSiteLabel(painter, labelBox, text.siteName);
    painter->restore();
}

// ---- SearchItemList2 ----

QSize SearchItemList2::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = viewWidth(option);
    // The height depends on the width through wrapping, so a size hint holds only for the width it
    // was computed with.
    return {width, compactLayout(textOf(index), width).height};
}

void SearchItemList2::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WorkCardText text = textOf(index);
    // Must get the same width as sizeHint did, or the lines wrap differently and no longer fit the
    // height.
    const CompactLayout layout = compactLayout(text, option.rect.width());
    painter->save();
    paintBackground(painter, option, index);
    const QRectF inner = QRectF(option.rect).adjusted(padX, padY, -padX, -padY);
    const QFont title = titleFont(true);
    qreal top = inner.top();
    // Keeps titleLines.last() valid and the cover at the height compactLayout counted on.
    const QStringList titleLines = layout.title.isEmpty() ? QStringList{QString()} : layout.title;
    const qreal titleBottom =
        drawLines(painter, titleLines, title, Theme::color(ColorRole::OnSurface), inner.left(), top, layout.titleWidth);
    if (text.updateFlag) {
        const qreal end = inner.left() + QFontMetricsF(title).horizontalAdvance(titleLines.last());
        // A single long word cannot wrap and may run past titleWidth; the limit then holds the
        // badge inside the card.
        drawBadge(painter, std::min(end + gap + badgeSize().width(), inner.right()),
                  titleBottom - lineHeight(title) / 2);
    }
    top = titleBottom + gap;
    // The height of 200 is also part of the sum in compactLayout; the two must change together.
    paintCover(painter, QRectF(inner.left(), top, inner.width(), 200), text, 3, ImageFit::Contain, option);
    top += 200 + gap;
    drawLines(painter, layout.text, smallFont(), Theme::color(ColorRole::OnSurfaceVariant), inner.left(), top,
              inner.width());

    if (_options.selectable) drawSelector(painter, QPointF(inner.right() - 14, inner.top() + 14), selectedIn(option));

    QPen divider(Theme::color(ColorRole::OutlineVariant), 0.5);
    painter->setPen(divider);
    // For a card at 0 with a height of 300, bottom() is 299 and the line runs at 299.5, the middle
    // of the last pixel row.
    const qreal y = option.rect.bottom() + 0.5;
    painter->drawLine(QPointF(option.rect.left() + 10, y), QPointF(option.rect.right() - 10, y));
    painter->restore();
}

// ---- WorkGridCard ----

QSize WorkGridCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A list view with a grid gives every item the grid's cell, so the hint follows it; elsewhere
    // the card asks for 150 by 230.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        if (const auto* list = qobject_cast<const QListView*>(view); list && list->gridSize().isValid())
            return list->gridSize();
    return {150, 230};
}

void WorkGridCard::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WorkCardText text = textOf(index);
    painter->save();
    paintBackground(painter, option, index);
    const QRectF inner = QRectF(option.rect).adjusted(6, 6, -6, -6);
    const QFont title = titleFont();
    const QFont small = smallFont();
    const qreal textHeight = 4 + lineHeight(title) + (text.shelf ? lineHeight(small) : 0);
    // The cover gets what the texts leave. In a cell 230 high the inner height is 218; a title
    // line of 18 and a progress line of 17 take 39 with the gap, which leaves 179. A very low cell
    // gives 0, never a negative height.
    const QRectF cover(inner.left(), inner.top(), inner.width(), std::max<qreal>(0, inner.height() - textHeight));
    paintCover(painter, cover, text, 8, _options.gridFit, option);
    // Only selected works are marked here: a dark layer over the cover and a filled selector. The
    // other two cards also draw an empty circle on works not selected.
    if (_options.selectable && selectedIn(option)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // The radius matches the cover's 8, so the layer does not show past its rounded corners.
        painter->setBrush(QColor(0, 0, 0, 110));
        painter->drawRoundedRect(cover, 8, 8);
        painter->restore();
        drawSelector(painter, QPointF(cover.right() - 16, cover.bottom() - 16), true);
    }
    // drawBadge takes the vertical centre, so half its height is added: a badge 16 high is centred
    // 12 below the cover's top, leaving 4 above it.
    if (text.updateFlag) drawBadge(painter, cover.right() - 4, cover.top() + 4 + badgeSize().height() / 2);
    qreal top = cover.bottom() + 4;
    top = drawLine(painter, text.name, title, Theme::color(ColorRole::OnSurface), inner.left(), top, inner.width());
    // List mode draws no second line, and textHeight above reserved none.
    if (text.shelf)
        drawLine(painter, text.progress, small, Theme::color(ColorRole::OnSurfaceVariant), inner.left(), top,
                 inner.width());
    painter->restore();
}
