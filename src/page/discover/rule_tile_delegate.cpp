/*
 * Paints one rule as a list row or a grid cell, taking its texts, icon and letter from the model's
 * roles. setGrid chooses the form, and both sizeHint and paint follow it, so the view has to lay
 * out again after a change. Both forms share the hover film and paintAvatar, which asks the image
 * loader on every paint and falls back to the letter until the icon is ready.
 */
#include "page/discover/rule_tile_delegate.h"

#include "api/analyze_url.h"
#include "page/discover/discover_list_model.h"
#include "widget/image_paint.h"
#include "widget/theme.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {
constexpr int side = 2 * Theme::unit;
constexpr int rowAvatar = 40;
// With cellHeight at 104 an avatar of 56 leaves 48 pixels for the gap above it, the gap below and
// the name, so these sizes have to change together.
constexpr int cellAvatar = 56;
}  // namespace

RuleTileDelegate::RuleTileDelegate(QWidget* view) : RowDelegate(rowHeight, view), _view(view) {}

QSize RuleTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A default QSize is invalid, so a grid set without a cell size falls back to 120 by 104.
    if (_grid) return _cell.isValid() ? _cell : QSize(maxCellWidth, cellHeight);
    return RowDelegate::sizeHint(option, index);
}

void RuleTileDelegate::paintAvatar(QPainter* painter, const QRect& box, const QModelIndex& index) const {
    const QString icon = index.data(DiscoverListModel::IconRole).toString();
    const QString host = index.data(DiscoverListModel::HostRole).toString();
    // Without a host the icon's address is not resolved and nothing is requested, even if the rule
    // names an icon.
    if (!icon.isEmpty() && !host.isEmpty()) {
        const ImageOptions options{ImagePaint::deviceSize(*painter, box), ImageFit::Contain, false, std::nullopt};
        const ImageState state = ImageLoader::instance().cover(AnalyzeUrl::urlFix(icon, host), options);
        if (state.status == ImageState::Status::Ready) {
            ImagePaint::paintState(*painter, QRectF(box), state, {.radius = 12, .fit = ImageFit::Contain}, _view);
            return;
        }
    }
    // The letter while the icon loads, when it fails, and for a rule without one.
    index.data(DiscoverListModel::LeadingRole).value<RuleLeading>().paint(painter, box);
}

void RuleTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view uses one painter for its items, so the pen, brush, font and render hint set below
    // are undone by restore() at the end. A return in between would leak them into the next tile.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered || option.state & QStyle::State_HasFocus) {
        QColor film = Theme::color(ColorRole::OnSurface);
        // Hover wins over focus when both hold and gives the stronger film.
        film.setAlphaF(hovered ? 0.06f : 0.04f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(film);
        painter->drawRoundedRect(QRectF(area).adjusted(2, 2, -2, -2), 12, 12);
    }
    const QString name = index.data(DiscoverListModel::NameRole).toString();
    const QFont titleFont = Theme::font(TextStyle::Title);
    const QFontMetrics titleMetrics(titleFont);
    if (_grid) {
        // QRect's centre is rounded down: a cell 120 wide from x 0 has its centre at 59, so the
        // avatar starts at 31 and ends at 86.
        const QRect avatar(area.center().x() - cellAvatar / 2, area.top() + Theme::unit + 4, cellAvatar, cellAvatar);
        paintAvatar(painter, avatar, index);
        const QFont nameFont = Theme::font(TextStyle::Body);
        painter->setFont(nameFont);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        // Four pixels stay free on each side, so a cell 120 wide leaves 112 for the name. The
        // metrics that elide it must be those of the font set on the painter, or the cut would not
        // match the drawn text.
        const QRect text(area.left() + 4, avatar.bottom() + Theme::unit, area.width() - 8,
                         QFontMetrics(nameFont).height());
        painter->drawText(text, Qt::AlignCenter, QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, text.width()));
    } else {
        const QRect avatar(area.left() + side, area.center().y() - rowAvatar / 2, rowAvatar, rowAvatar);
        paintAvatar(painter, avatar, index);
        const QFont hostFont = Theme::font(TextStyle::BodySmall);
        // QRect::right() is the last pixel inside the avatar, hence the 1 before the gap.
        const int left = avatar.right() + 1 + side;
        // A row narrower than avatar and margins would give a negative width; it is held at 0.
        const int width = std::max(0, area.right() - side - left);
        const int hostHeight = QFontMetrics(hostFont).height();
        // Centres title, a gap of 2 and host as one block. With heights 20 and 16 in a row from 0
        // to 63 the centre is 31 and half the block 19, so the title starts at 12 and the host at
        // 34.
        const int top = area.center().y() - (titleMetrics.height() + 2 + hostHeight) / 2;
        painter->setFont(titleFont);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(name, Qt::ElideRight, width));
        painter->setFont(hostFont);
        painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter->drawText(QRect(left, top + titleMetrics.height() + 2, width, hostHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(hostFont).elidedText(index.data(DiscoverListModel::HostRole).toString(),
                                                            Qt::ElideRight, width));
        // The thin line between rows.
        painter->setPen(Theme::color(ColorRole::OutlineVariant));
        // bottom() is the row's last pixel line, and the half puts the stroke on its centre: in a
        // row from 0 to 63 it runs at 63.5, sharp and inside the row. It starts at the texts,
        // leaving the avatar's side free.
        painter->drawLine(QPointF(left, area.bottom() + 0.5), QPointF(area.right() - side, area.bottom() + 0.5));
    }
    painter->restore();
}
