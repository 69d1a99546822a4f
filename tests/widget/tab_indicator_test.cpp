/*
 * Checks where RoundTabIndicator puts its line, both as computed geometry and as pixels painted
 * into an image. The expected numbers follow from one 60 by 30 tab, the line width and the insets,
 * and the painted box must agree with the computed strip. A second test covers how left and right
 * insets behave in right-to-left layout.
 */
#include "widget/tab_indicator.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace {
// The bounding box of the pixels painted over a transparent image.
QRect painted(const RoundTabIndicator& indicator, const QRectF& tab) {
    // Larger than the 60 by 30 tab, so paint that spills past its right or bottom edge is caught
    // too.
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    indicator.paint(&painter, tab, Qt::LeftToRight, Qt::black);
    painter.end();
    // Starts as a null rectangle, which a union ignores, so the box begins at the first pixel
    // found and stays null if nothing was painted. Pixels at half opacity or less are skipped,
    // which keeps faint antialiased edges from widening it.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 127) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST(RoundTabIndicator, TheLineRunsUnderTheInsetLabelWithRoundEnds) {
    const RoundTabIndicator indicator;  // width 3, insets 5 left and right
    const QRectF tab(0, 0, 60, 30);
    // The strip spans 5 to 55. Round caps add half the width, 1.5, at both ends, so the line
    // itself runs from 6.5 to 53.5, and its centre lies at 30 - 1.5 = 28.5.
    EXPECT_EQ(indicator.line(tab, Qt::LeftToRight), QLineF(6.5, 28.5, 53.5, 28.5));
    EXPECT_EQ(indicator.indicatorRectFor(tab, Qt::LeftToRight), QRectF(5, 27, 50, 3));
    EXPECT_EQ(painted(indicator, tab), QRect(5, 27, 50, 3)) << "the round caps reach the strip's ends, no further";

    RoundTabIndicator drawer;  // the reader's drawer lifts the line by its bottom inset
    drawer.insets = {5, 0, 5, 3};
    // A bottom inset of 3 lifts the centre to 30 - 3 - 1.5 = 25.5, and the painted strip then
    // starts at 24.
    EXPECT_EQ(drawer.line(tab, Qt::LeftToRight), QLineF(6.5, 25.5, 53.5, 25.5));
    EXPECT_EQ(painted(drawer, tab), QRect(5, 24, 50, 3));
}

TEST(RoundTabIndicator, DirectionalInsetsSwapInRightToLeftText) {
    RoundTabIndicator indicator;
    indicator.insets = {10, 0, 2, 0};
    const QRectF tab(0, 0, 60, 30);
    EXPECT_EQ(indicator.indicatorRectFor(tab, Qt::RightToLeft), QRectF(10, 27, 48, 3)) << "plain insets stay";
    indicator.directional = true;
    // The insets 10 and 2 change sides, so the strip starts at 2; its width stays 60 - 10 - 2 =
    // 48.
    EXPECT_EQ(indicator.indicatorRectFor(tab, Qt::RightToLeft), QRectF(2, 27, 48, 3));
    EXPECT_EQ(indicator.indicatorRectFor(tab, Qt::LeftToRight), QRectF(10, 27, 48, 3));
}
