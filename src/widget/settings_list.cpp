/*
 * Builds settings rows and the rounded sections that hold them. A row lays out its texts and
 * chevron as labels but paints its leading icon and state film itself; a section paints the
 * background behind its box of rows. Label colours live in palettes, so each constructor runs a
 * recolouring step once and again whenever the theme changes. Rows come in through addRow() or
 * addWidget(), which also make the section visible.
 */
#include "widget/settings_list.h"

#include "widget/icons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Replaces one role in a copy of the widget's palette and leaves the others. The colour is
// resolved now, so this has to run again after a theme change.
void setTextColor(QWidget* widget, ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Theme::color(role));
    widget->setPalette(palette);
}
}  // namespace

SettingsRow::SettingsRow(const QString& iconName, const QString& title, QWidget* parent)
    : Pressable(parent),
      _icon(iconName),
      _title(new QLabel(this)),
      _subtitle(new QLabel(this)),
      _value(new QLabel(this)),
      _chevron(new QLabel(this)) {
    setMinimumHeight(52);
    auto* layout = new QHBoxLayout(this);
    // The left margin keeps the space free in which paintEvent() draws the icon, at 16 to 40; that
    // leaves 16 pixels before the title.
    layout->setContentsMargins(56, 0, Theme::unit * 2, 0);
    layout->setSpacing(Theme::unit);
    // Plain text, so that a title containing markup is shown as written.
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setFont(Theme::font(TextStyle::Body));
    _value->setTextFormat(Qt::PlainText);
    _value->setFont(Theme::font(TextStyle::Body));
    _value->hide();
    _chevron->setFont(Icons::font(Icons::Shape::Filled, 20));
    // In the icon font this is the name of a glyph, not a word to show.
    _chevron->setText(QStringLiteral("chevron_right"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setFont(Theme::font(TextStyle::BodySmall));
    _subtitle->hide();
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, Theme::unit, 0, Theme::unit);
    texts->setSpacing(2);
    // The stretches above and below keep the title centred in the row, with or without a subtitle.
    texts->addStretch();
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    texts->addStretch();
    // The texts take all spare width, which pushes the value and the chevron to the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(_value);
    layout->addWidget(_chevron);
    const auto recolour = [this] {
        setTextColor(_title, ColorRole::OnSurface);
        setTextColor(_subtitle, ColorRole::OnSurfaceVariant);
        setTextColor(_value, ColorRole::OnSurfaceVariant);
        setTextColor(_chevron, ColorRole::Outline);
        update();
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
}

void SettingsRow::setValueText(const QString& text) {
    _value->setText(text);
    // A hidden label takes no room in the layout, not even the spacing beside it.
    _value->setVisible(!text.isEmpty());
}

void SettingsRow::setSubtitle(const QString& text) {
    _subtitle->setText(text);
    _subtitle->setVisible(!text.isEmpty());
    // The minimum height is also what sizeHint() returns, so this one call makes the row 64 high
    // with a subtitle and 52 without.
    setMinimumHeight(text.isEmpty() ? 52 : 64);
    updateGeometry();
}

// The layout makes the row the widget's parent and puts it at the far right. The labels are just
// hidden: a later setValueText() with a text shows the value again, to the left of the widget.
void SettingsRow::setTrailingWidget(QWidget* widget) {
    _chevron->hide();
    _value->hide();
    layout()->addWidget(widget);
}

void SettingsRow::setChevronVisible(bool visible) { _chevron->setVisible(visible); }

void SettingsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered or focused; at rest no film is painted.
    const qreal layer = isPressed() ? 0.12 : (isHovered() || showsFocus(this)) ? 0.06 : 0;
    if (layer > 0) {
        QColor film = Theme::color(ColorRole::OnSurface);
        film.setAlphaF(float(layer));
        painter.fillRect(rect(), film);
    }
    painter.setFont(Icons::font(Icons::Shape::Outlined, 22));
    painter.setPen(Theme::color(ColorRole::Primary));
    painter.drawText(QRect(16, 0, 24, height()), Qt::AlignCenter, _icon);
}

SettingsSection::SettingsSection(const QString& header, QWidget* parent)
    : QWidget(parent), _header(new QLabel(this)), _box(new QWidget(this)), _rows(new QVBoxLayout(_box)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::unit * 2, Theme::unit, Theme::unit * 2, Theme::unit);
    layout->setSpacing(Theme::unit / 2);
    _header->setTextFormat(Qt::PlainText);
    _header->setText(header);
    _header->setFont(Theme::font(TextStyle::LabelSmall));
    _header->setContentsMargins(Theme::unit * 2, 0, 0, 0);
    _header->setVisible(!header.isEmpty());
    _rows->setContentsMargins(0, Theme::unit / 2, 0, Theme::unit / 2);
    _rows->setSpacing(0);
    layout->addWidget(_header);
    layout->addWidget(_box);
    const auto recolour = [this] {
        setTextColor(_header, ColorRole::OnSurfaceVariant);
        // The labels repaint through their palettes, but the rounded background is painted here
        // and needs its own update.
        update();
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
    hide();  // an empty section shows nothing; its first row shows it
}

SettingsRow* SettingsSection::addRow(const QString& iconName, const QString& title) {
    auto* row = new SettingsRow(iconName, title, _box);
    addWidget(row);
    return row;
}

// Any widget can stand between the rows. The first one ends the hidden state set in the
// constructor; show() on a section without a parent would open it as a window, so the parent
// should be set by then.
void SettingsSection::addWidget(QWidget* widget) {
    _rows->addWidget(widget);
    show();
}

void SettingsSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(ColorRole::SurfaceContainer));
    // The box itself paints nothing; its geometry is in the section's coordinates, so the surface
    // lies exactly behind the rows.
    painter.drawRoundedRect(QRectF(_box->geometry()), 16, 16);
}
