/*
 * Places and strokes the line under a selected tab, and keeps each bar's settings on the bar
 * itself as a dynamic property. Painting goes from the insets to a strip and from the strip to a
 * centre line, while `set` and `of` write and read the property under one shared name.
 */
#include "widget/tab_indicator.h"

#include <QPainter>
#include <QTabBar>

namespace {
constexpr char property[] = "korviTabIndicator";
}

Q_DECLARE_METATYPE(RoundTabIndicator)

QRectF RoundTabIndicator::indicatorRectFor(const QRectF& rect, Qt::LayoutDirection direction) const {
    QMarginsF resolved = insets;
    if (directional && direction == Qt::RightToLeft)
        resolved = {insets.right(), insets.top(), insets.left(), insets.bottom()};
    const QRectF inner = rect.marginsRemoved(resolved);
    return QRectF(QPointF(inner.left(), inner.bottom() - width), QPointF(inner.right(), inner.bottom()));
}

QLineF RoundTabIndicator::line(const QRectF& rect, Qt::LayoutDirection direction) const {
    // Half the width comes off every side because the pen and its caps reach that far beyond the
    // line. With the default insets and width 3, a 100 by 40 rectangle at the origin gives a strip
    // from x 5 to 95 and y 37 to 40, so the line runs at y 38.5 from x 6.5 to 93.5.
    const QRectF strip = indicatorRectFor(rect, direction).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    return QLineF(strip.bottomLeft(), strip.bottomRight());
}

void RoundTabIndicator::paint(QPainter* painter, const QRectF& rect, Qt::LayoutDirection direction,
                              const QColor& labelColor) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The cap is always round, whatever a caller might want.
    painter->setPen(QPen(color.value_or(labelColor), width, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(line(rect, direction));
    painter->restore();
}

RoundTabIndicator RoundTabIndicator::of(const QTabBar* bar) {
    const QVariant value = bar ? bar->property(property) : QVariant();
    return value.canConvert<RoundTabIndicator>() ? value.value<RoundTabIndicator>() : RoundTabIndicator{};
}

void RoundTabIndicator::set(QTabBar* bar, const RoundTabIndicator& indicator) {
    bar->setProperty(property, QVariant::fromValue(indicator));
    // A dynamic property does not repaint a widget by itself.
    bar->update();
}
