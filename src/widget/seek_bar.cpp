/*
 * Turns mouse and key input into slider values and paints the bar from the stored milliseconds.
 * Input runs through change() and end(), which emit the signals and set the drag and held values;
 * value() picks which of these or the owner's position is shown. The setters store and repaint
 * without emitting, so an owner can feed playback progress in without hearing it back. Geometry
 * comes from trackRect(), which both painting and hit testing use, so the thumb lies under the
 * pointer.
 */
#include "widget/seek_bar.h"

#include "utils/formats.h"
#include "widget/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <chrono>
#include <cmath>

namespace {

constexpr int barHeight = 48;
constexpr int trackHeight = 2;
constexpr int haloRadius = 12;
constexpr int labelInset = 20;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

SeekBar::SeekBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Negative lengths become 0, since value() and bufferedValue() clamp to this as their upper bound
// and std::clamp needs a bound not below 0.
void SeekBar::setDuration(std::int64_t ms) {
    _duration = std::max<std::int64_t>(ms, 0);
    update();
}

// Stored as given and clamped when read, so a position may arrive before its duration. A running
// drag is not touched: _dragValue still wins in value(), and progress reports do not pull the
// thumb from the pointer.
void SeekBar::setPosition(std::int64_t ms) {
    _position = ms;
    _heldValue.reset();
    update();
}

void SeekBar::setBufferedPosition(std::int64_t ms) {
    _buffered = ms;
    update();
}

void SeekBar::setShowTime(bool show) {
    _showTime = show;
    update();
}

void SeekBar::setCustomTrack(bool custom) {
    _customTrack = custom;
    update();
}

void SeekBar::setOverMedia(bool overMedia) {
    _overMedia = overMedia;
    update();
}

// The drag comes first, then the value let go, then the position. With a duration of 60000 a
// position of 70000 shows as 60000.
double SeekBar::value() const {
    const double shown = _dragValue ? *_dragValue : _heldValue ? *_heldValue : double(_position);
    return std::clamp(shown, 0.0, double(_duration));
}

double SeekBar::bufferedValue() const { return std::clamp(double(_buffered), 0.0, double(_duration)); }

QString SeekBar::positionText() const { return Utils::formatDuration(std::chrono::milliseconds(_position)); }
QString SeekBar::durationText() const { return Utils::formatDuration(std::chrono::milliseconds(_duration)); }

std::int64_t SeekBar::wholeMilliseconds(double value) { return std::llround(value); }

// The inset equals the halo's radius, so the halo fits at both ends. At a width of 240 the track
// starts at 12, is 216 wide and has its top at 23; with a custom track it spans 0 to 240.
QRectF SeekBar::trackRect() const {
    const qreal inset = _customTrack ? 0 : haloRadius;
    return {inset, (barHeight - trackHeight) / 2.0, std::max<qreal>(0, width() - 2 * inset), qreal(trackHeight)};
}

QSize SeekBar::sizeHint() const { return {240, barHeight}; }
QSize SeekBar::minimumSizeHint() const { return {4 * haloRadius, barHeight}; }

// The inverse of the painting: with a width of 240 and a duration of 60000, x = 120 gives (120 -
// 12) / 216 = 0.5, thus 30000. Points beyond the ends count as the ends, and a track without width
// gives 0 instead of a division by zero.
double SeekBar::valueAt(double x) const {
    const QRectF track = trackRect();
    if (track.width() <= 0) return 0;
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * double(_duration);
}

void SeekBar::change(double value) {
    // Set before the signal, so that a slot reading value() already sees the new one.
    _dragValue = value;
    update();
    Q_EMIT changed(wholeMilliseconds(value));
}

void SeekBar::end(double value) {
    Q_EMIT changeEnded(wholeMilliseconds(value));
    _dragValue.reset();
    // Keeps the thumb from jumping back to the old position while the owner is still seeking.
    _heldValue = value;
    update();
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _dragging = true;
    change(valueAt(event->position().x()));
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) return QWidget::mouseMoveEvent(event);
    change(valueAt(event->position().x()));
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    // Another button let go in the middle of a drag does not end it.
    if (!_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    _dragging = false;
    end(valueAt(event->position().x()));
}

void SeekBar::keyPressEvent(QKeyEvent* event) {
    // The keys move by a twentieth of the whole, as a slider without steps does.
    const double step = double(_duration) / 20;
    // Starts from the shown value, held one included, so quick presses add up even before the
    // owner reports a new position. With a duration of 60000 each arrow press moves by 3000.
    double target = value();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: target -= step; break;
        case Qt::Key_Right:
        case Qt::Key_Up: target += step; break;
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = double(_duration); break;
        default: return QWidget::keyPressEvent(event);
    }
    target = std::clamp(target, 0.0, double(_duration));
    // A key press is a whole drag in one go: the owner gets changed() and then changeEnded().
    change(target);
    end(target);
}

void SeekBar::enterEvent(QEnterEvent*) {
    _hovered = true;
    update();
}

void SeekBar::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = _overMedia ? QColor(Qt::white) : Theme::color(ColorRole::Primary);
    const QColor rest = _overMedia ? withAlpha(Qt::white, 0.24) : Theme::color(ColorRole::SurfaceVariant);
    const QColor buffered =
        _overMedia ? withAlpha(Qt::white, 0.5) : withAlpha(Theme::color(ColorRole::OnSurfaceVariant), 0.38);
    const QColor label = _overMedia ? QColor(Qt::white) : Theme::color(ColorRole::OnSurfaceVariant);

    const QRectF track = trackRect();
    const double whole = double(_duration);
    const auto upTo = [&](double v) {
        QRectF part = track;
        // Without a duration the part is empty, which also avoids dividing by zero.
        part.setWidth(whole > 0 ? track.width() * v / whole : 0);
        return part;
    };
    const qreal round = trackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    // Painted from back to front: the whole track, the buffered part over it, the played part on
    // top.
    painter.setBrush(rest);
    painter.drawRoundedRect(track, round, round);
    painter.setBrush(buffered);
    painter.drawRoundedRect(upTo(bufferedValue()), round, round);
    painter.setBrush(accent);
    const QRectF played = upTo(value());
    painter.drawRoundedRect(played, round, round);

    const QPointF thumb(played.right(), track.center().y());
    // The halo goes under the thumb and also marks keyboard focus.
    if (_hovered || _dragging || hasFocus()) {
        painter.setBrush(withAlpha(accent, _dragging ? 0.16 : 0.10));
        painter.drawEllipse(thumb, haloRadius, haloRadius);
    }
    painter.setBrush(accent);
    painter.drawEllipse(thumb, thumbRadius, thumbRadius);

    if (!_showTime) return;
    painter.setFont(Theme::font(TextStyle::LabelSmall));
    painter.setPen(label);
    const QRect corners(labelInset, 0, width() - 2 * labelInset, height());
    painter.drawText(corners, Qt::AlignLeft | Qt::AlignBottom, positionText());
    painter.drawText(corners, Qt::AlignRight | Qt::AlignBottom, durationText());
}
