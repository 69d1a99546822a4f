// The mark of a tab bar's selected tab: a short line with round ends under the tab's label.
#pragma once
#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <optional>

class QPainter;
class QTabBar;

struct RoundTabIndicator {
    qreal width = 3;
    QMarginsF insets{5, 0, 5, 0};  // taken off the label's rectangle before the line is placed
    bool directional = false;      // insets name start and end: they swap in right-to-left text
    std::optional<QColor> color;   // none: the colour of the selected label

    // The strip of the line's width along the bottom of `rect` less the insets.
    QRectF indicatorRectFor(const QRectF& rect, Qt::LayoutDirection direction) const;
    // Where the stroke runs: its round caps reach the strip's ends, its width fills the strip.
    QLineF line(const QRectF& rect, Qt::LayoutDirection direction) const;
    void paint(QPainter* painter, const QRectF& rect, Qt::LayoutDirection direction, const QColor& labelColor) const;

    // The indicator a tab bar asked for; the plain one when it asked for none.
    static RoundTabIndicator of(const QTabBar* bar);
    static void set(QTabBar* bar, const RoundTabIndicator& indicator);
};
