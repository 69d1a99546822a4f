// The letter avatar of a site rule: its first letter on a colour of its own.
#pragma once
#include "model/site_rule.h"

#include <QColor>
#include <QString>

class QPainter;
class QRect;

struct RuleLeading {
    QString letter;
    QColor background;
    QColor foreground;

    // The first letter of the name ("*" without one, or with an empty one), on a random opaque colour,
    // written in black or white, whichever stands out.
    static RuleLeading defaultRuleLeading(const SiteRule& rule);

    // The rounded box with the letter centred in it.
    void paint(QPainter* painter, const QRect& box) const;
};

// Black on light colours, white on dark ones, with the colour's alpha.
QColor invertColor(const QColor& color);
