/*
 * Makes a letter avatar in two steps: the factory picks letter and colours, with the foreground
 * computed from the background's luminance, and the paint step draws them into a given box.
 */
#include "widget/rule_leading.h"

#include "utils/colors.h"
#include "widget/theme.h"

#include <QPainter>
#include <cmath>

namespace {

// Turns a gamma-encoded sRGB channel (0 to 1) into linear light, which the luminance weights
// expect.
qreal linear(qreal channel) { return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); }

}  // namespace

QColor invertColor(const QColor& color) {
    const qreal luminance =
        0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    // Mid grey (128, 128, 128) has a luminance of about 0.22, so it counts as dark and gets white.
    QColor inverted = luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    inverted.setAlpha(color.alpha());
    return inverted;
}

RuleLeading RuleLeading::defaultRuleLeading(const SiteRule& rule) {
    const QString name = rule.siteName.value_or(QString());
    // A whole character: a letter outside the basic plane takes two units.
    const QString letter =
        name.isEmpty() ? QStringLiteral("*") : name.left(name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1);
    // Asked for anew on each call: a caller that wants a steady colour keeps the result.
    const QColor background = QColor::fromRgba(Utils::getRandomColor());
    return {letter, background, invertColor(background)};
}

void RuleLeading::paint(QPainter* painter, const QRect& box) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(QRectF(box), 12, 12);
    QFont font = Theme::font(TextStyle::TitleLarge);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(foreground);
    painter->drawText(box, Qt::AlignCenter, letter);
    painter->restore();
}
