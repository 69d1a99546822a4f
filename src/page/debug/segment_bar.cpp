/*
 * Draws a row of equal segments by hand, without child widgets, and turns clicks and arrow keys
 * into a choice. Painting, hit testing and the focus ring all take their geometry from
 * segmentRect, so a change there moves them together. User input goes through choose, which
 * selects and emits chosen, while code calls setCurrent, which selects silently. Both ignore an
 * index outside the labels, so -1 or one past the end may be passed in.
 */
#include "page/debug/segment_bar.h"

#include "widget/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int segmentHeight = 32;
}

SegmentBar::SegmentBar(const QStringList& labels, QWidget* parent) : QWidget(parent), _labels(labels) {
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events arrive only while a button is held, and the hover fill would
    // not show.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFont(Theme::font(TextStyle::Label));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

int SegmentBar::segmentWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& label : _labels) widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest + 3 * Theme::unit;
}

// The two extra pixels leave room for the outline at both ends.
QSize SegmentBar::sizeHint() const { return {segmentWidth() * int(_labels.size()) + 2, segmentHeight}; }

QRect SegmentBar::segmentRect(int index) const {
    // Segments shrink when the widget is narrower than its hint: four labels in 203 pixels get at
    // most 201 / 4 = 50 each. The lower bound of 1 avoids a division by zero when there are no
    // labels.
    const int width = std::min(segmentWidth(), (this->width() - 2) / std::max<int>(1, int(_labels.size())));
    const int total = width * int(_labels.size());
    const int left = (this->width() - total) / 2;
    return {left + index * width, (this->height() - segmentHeight) / 2, width, segmentHeight};
}

int SegmentBar::segmentAt(const QPoint& at) const {
    for (int i = 0; i < _labels.size(); ++i)
        if (segmentRect(i).contains(at)) return i;
    return -1;
}

void SegmentBar::setCurrent(int index) {
    if (index < 0 || index >= _labels.size() || index == _current) return;
    _current = index;
    update();
}

void SegmentBar::choose(int index) {
    if (index < 0 || index >= _labels.size()) return;
    setCurrent(index);
    // Emitted even when the segment was already the current one; only the repaint is skipped then.
    Q_EMIT chosen(index);
}

void SegmentBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::color(ColorRole::OnAppBar);
    // QRect's bottom right corner lies one pixel inside, and the half pixel puts the one-pixel
    // outline on pixel centres.
    const QRectF whole = QRectF(segmentRect(0).topLeft(), segmentRect(int(_labels.size()) - 1).bottomRight())
                             .adjusted(0.5, 0.5, 0.5, 0.5);
    QPainterPath pill;
    pill.addRoundedRect(whole, whole.height() / 2, whole.height() / 2);
    // The clip rounds the fills of the first and last segment.
    painter.setClipPath(pill);
    for (int i = 0; i < _labels.size(); ++i) {
        const QRect box = segmentRect(i);
        QColor fill = Qt::transparent;
        if (i == _current)
            fill = Theme::color(ColorRole::SecondaryContainer);
        else if (i == _hovered)
            fill = QColor(ink.red(), ink.green(), ink.blue(), 30);
        painter.fillRect(box, fill);
        if (i > 0) {
            // A factor of 100 leaves the ink as it is beside the chosen segment; other dividers
            // are darker.
            painter.setPen(QPen(ink.darker(i == _current || i - 1 == _current ? 100 : 130), 1));
            painter.drawLine(QPointF(box.left() + 0.5, box.top()), QPointF(box.left() + 0.5, box.bottom() + 1));
        }
        painter.setPen(i == _current ? Theme::color(ColorRole::OnSecondaryContainer) : ink);
        const QFontMetrics metrics(font());
        painter.drawText(box, Qt::AlignCenter, metrics.elidedText(_labels[i], Qt::ElideRight, box.width() - 4));
    }
    // The outline is centred on the clip's edge, so its outer half would be cut off if clipping
    // stayed on.
    painter.setClipping(false);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pill);
    if (hasFocus() && showsFocus(this)) {
        painter.setPen(QPen(Theme::color(ColorRole::Primary), 2));
        painter.drawRoundedRect(segmentRect(_current).adjusted(2, 2, -2, -2), 4, 4);
    }
}

void SegmentBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) choose(segmentAt(event->position().toPoint()));
}

void SegmentBar::mouseMoveEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    if (at == _hovered) return;
    _hovered = at;
    update();
}

void SegmentBar::leaveEvent(QEvent*) {
    _hovered = -1;
    update();
}

void SegmentBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        choose(_current - 1);
    else if (event->key() == Qt::Key_Right)
        choose(_current + 1);
    else
        QWidget::keyPressEvent(event);
}
