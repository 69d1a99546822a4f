/*
 * Shows the current player instance's picture and turns raw mouse input into signals. Each due
 * frame is rendered into an image in device pixels, then painted at once, mirrored if wanted; a
 * new instance starts from black.
 */
#include "page/video/video_surface.h"

#include "media/video_adapter.h"

#include <QMouseEvent>
#include <QPainter>

VideoSurface::VideoSurface(KorviKitPlayer* player, QWidget* parent) : QWidget(parent), _player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    _hold.setSingleShot(true);
    _hold.setInterval(500);
    connect(&_hold, &QTimer::timeout, this, [this] {
        _holding = true;
        Q_EMIT longPressed();
    });
    connect(player, &KorviKitPlayer::instanceChanged, this, &VideoSurface::attach);
    attach();
}

void VideoSurface::attach() {
    // Drops the old instance's frame connection, which disconnect() finds because it was made with
    // this object as context.
    if (_instance) _instance->disconnect(this);
    _instance = _player->current();
    _hasFrame = false;
    _painted = 0;
    if (_instance) connect(_instance, &PlayerInstance::frameDue, this, [this] { renderFrame(false); });
    update();
}

void VideoSurface::setMirrored(bool mirrored) {
    _mirrored = mirrored;
    update();
}

void VideoSurface::renderFrame(bool force) {
    if (!_instance || !isVisible()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    // Sizes are in device pixels: 640 x 360 at ratio 1.5 needs 960 x 540.
    if (_frame.size() != pixels) {
        _frame = QImage(pixels, QImage::Format_RGB32);
        _frame.setDevicePixelRatio(ratio);
        force = true;
    }
    // Drawn again at a new size only once there was a picture: before, a forced draw would be black.
    if (_instance->render(_frame, force && _hasFrame)) {
        // Set before repaint(), whose paintEvent() would otherwise stop after the black fill.
        _hasFrame = true;
        // At once: a frame waits for no later turn of the event loop, which would add up to a frame's time.
        repaint();
    }
}

void VideoSurface::resizeEvent(QResizeEvent*) { renderFrame(true); }

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!_hasFrame || !_instance) return;
    if (_mirrored) {
        // Maps x to width - x: in 640 px, 100 lands at 540.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), _frame);
    ++_painted;
    Q_EMIT framePainted();
}

void VideoSurface::mousePressEvent(QMouseEvent* event) {
    Q_EMIT activity();
    if (event->button() == Qt::LeftButton) _hold.start();
}

// A release after 300 ms is a click; after 700 ms it only ends the long press begun at 500.
void VideoSurface::mouseReleaseEvent(QMouseEvent* event) {
    _hold.stop();
    if (_holding) {
        _holding = false;
        Q_EMIT longPressEnded();
        return;
    }
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// Qt sends this instead of the second press, so no hold starts; the release that follows still
// emits clicked().
void VideoSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    _hold.stop();
    if (event->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void VideoSurface::mouseMoveEvent(QMouseEvent*) { Q_EMIT activity(); }
