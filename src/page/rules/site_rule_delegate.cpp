/*
 * Paints a row from the outside in: the leading mark and the trailing parts are placed first, and
 * the two lines of text get the width left between them. The contents come from the model's roles,
 * while select mode is a flag that has to be set on the delegate itself. The switch is drawn at
 * switchRect(), which is public so that click handling can use the very rectangle that is painted.
 */
#include "page/rules/site_rule_delegate.h"

#include "page/rules/manage_site_controller.h"
#include "widget/controls.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int side = 2 * Theme::unit;
constexpr int avatar = 50;
}  // namespace

// QRect::right() is the last pixel inside, so the + 1 makes the switch end exactly on the margin:
// with that edge at 383 it starts at 332 and covers 52 pixels.
QRect SiteRuleDelegate::switchRect(const QRect& row) {
    return {row.right() - side - 52 + 1, row.center().y() - 16, 52, 32};
}

void SiteRuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // A row that is both hovered and focused gets one film, the stronger one of the hover.
    if (hovered || option.state & QStyle::State_HasFocus) {
        QColor film = Theme::color(ColorRole::OnSurface);
        film.setAlphaF(hovered ? 0.06f : 0.04f);
        painter->fillRect(row, film);
    }

    const QRect lead(row.left() + side, row.center().y() - avatar / 2, avatar, avatar);
    if (_selectMode) {
        QStyleOptionButton box;
        box.rect = QRect(lead.center().x() - 10, lead.center().y() - 9, 20, 20);
        box.state = QStyle::State_Enabled |
                    (index.data(SiteRuleListModel::SelectedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    } else {
        const RuleLeading leading{index.data(SiteRuleListModel::LetterRole).toString(),
                                  index.data(SiteRuleListModel::BackgroundRole).value<QColor>(),
                                  index.data(SiteRuleListModel::ForegroundRole).value<QColor>()};
        leading.paint(painter, lead);
    }

    // The edge the text may reach; each trailing part that is drawn moves it further left.
    int right = row.right() - side;
    if (!_selectMode) {
        const QRect toggle = switchRect(row);
        const bool on = index.data(SiteRuleListModel::EnabledRole).toBool();
        paintSwitch(painter, QRectF(toggle), {.on = on, .position = on ? 1.0 : 0.0});
        right = toggle.left() - Theme::unit;
        if (index.data(SiteRuleListModel::LockedRole).toBool()) {
            const QRect lock(right - 24, row.center().y() - 12, 24, 24);
            painter->setFont(Icons::font(Icons::Shape::Outlined, 22));
            painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
            painter->drawText(lock, Qt::AlignCenter, QStringLiteral("lock"));
            right = lock.left() - Theme::unit;
        }
    }

    const int left = lead.right() + 1 + side;
    const QFont titleFont = Theme::font(TextStyle::Title);
    const QFont hostFont = Theme::font(TextStyle::BodySmall);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int hostHeight = QFontMetrics(hostFont).height();
    // Both lines and the gap of 2 are centred as one block: heights of 24 and 16 make 42, so the
    // title starts 21 above the centre.
    const int top = row.center().y() - (titleHeight + 2 + hostHeight) / 2;
    const int width = std::max(0, right - left);
    painter->setFont(titleFont);
    painter->setPen(Theme::color(ColorRole::OnSurface));
    const QString title = index.data(SiteRuleListModel::TitleRole).toString();
    painter->drawText(QRect(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, width));
    painter->setFont(hostFont);
    painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
    const QString host = index.data(SiteRuleListModel::HostRole).toString();
    // Eliding in the middle keeps both the start and the end of a long host readable.
    painter->drawText(QRect(left, top + titleHeight + 2, width, hostHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(hostFont).elidedText(host, Qt::ElideMiddle, width));

    // A thin divider between rows, under the text.
    if (index.row() + 1 < index.model()->rowCount()) {
        // Half a pixel down is the middle of the row's last pixel line, so the antialiased pen
        // fills that line alone instead of smearing over two.
        painter->setPen(QPen(Theme::color(ColorRole::OutlineVariant), 1));
        painter->drawLine(QPointF(left, row.bottom() + 0.5), QPointF(row.right() - side, row.bottom() + 0.5));
    }
    painter->restore();
}
