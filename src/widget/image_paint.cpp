/*
 * Paints pictures and their placeholders straight onto a view's painter. `paintCover` asks the
 * loader for the state at the box's device size and hands it to `paintState`, which chooses
 * between placeholder, progress ring, broken-picture icon, cross-fade and plain picture. Nothing
 * here runs an animation by itself: a paint that shows something moving calls `requestFrame`, the
 * repaint it causes asks again, and the chain ends with the first paint that does not ask. Drawing
 * helpers save and restore the painter, so the caller's pen, clip and opacity survive.
 */
#include "widget/image_paint.h"

#include "utils/clock.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QCache>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace ImagePaint {

namespace {

constexpr qint64 fadeInMs = 500;
constexpr qint64 fadeOutMs = 1000;

// Where a picture of `size` lies when it fills `box` by `fit`.
QRectF placed(QSizeF size, const QRectF& box, ImageFit fit) {
    if (fit == ImageFit::Fill || size.isEmpty()) return box;
    const QSizeF scaled =
        size.scaled(box.size(), fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
            scaled.height()};
}

void drawPicture(QPainter& painter, const QRectF& box, const QImage& image, const CoverLook& look) {
    const QRectF at = placed(QSizeF(image.size()) / image.devicePixelRatio(), box, look.fit);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (look.radius <= 0) {
        // With Cover the picture reaches beyond the box, and the clip cuts it off; intersecting
        // keeps a clip the caller has set.
        painter.setClipRect(box, Qt::IntersectClip);
        painter.drawImage(at, image);
    } else {
        // A brush drawn through a rounded rectangle keeps the corners smooth, which a clip path does not.
        QBrush brush(image);
        QTransform transform;
        // Maps the image's pixels onto `at`: a point is scaled first and then moved. An image 400
        // wide shown 100 wide is scaled by 0.25.
        transform.translate(at.left(), at.top());
        transform.scale(at.width() / image.width(), at.height() / image.height());
        brush.setTransform(transform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        // The intersection rounds the visible picture itself. With Contain the whole box would be
        // larger than the picture, and the brush would repeat the image in the margins.
        painter.drawRoundedRect(box.intersected(at), look.radius, look.radius);
    }
    painter.restore();
}

QColor placeholderColor() {
    QColor color = Theme::color(ColorRole::OnSurface);
    color.setAlphaF(0.05f);
    return color;
}

void fillPlaceholder(QPainter& painter, const QRectF& box, const CoverLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(placeholderColor());
    if (look.radius > 0)
        painter.drawRoundedRect(box, look.radius, look.radius);
    else
        painter.drawRect(box);
    painter.restore();
}

// A monotonic time for the spinners, so that all of them turn together.
qreal turnPhase() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.elapsed() % 1400) / 1400.0;
}

// Draws a ring with the percentage below it, or the ring alone when a decryptor is set. A known
// fraction gives a still arc, which moves on when the view repaints for the loader's signal;
// otherwise the ring spins and asks `target` for frames.
void drawProgress(QPainter& painter, const QRectF& box, const ImageState& state, const CoverLook& look,
                  QWidget* target) {
    const bool percent = !look.decryptId;
    const qreal fraction = state.fraction.value_or(0);
    QFont font = Theme::font(TextStyle::BodySmall);
    const qreal textHeight = percent ? QFontMetricsF(font).height() : 0;
    // Half of the room left beside the text, from 8 to 36. A box of 40 by 60 with text 16 high
    // leaves 40 by 40, so the ring is 20 wide. The lower bound also catches boxes too small for
    // the text, where the room would be negative.
    const qreal diameter = std::clamp(std::min(box.width(), box.height() - textHeight - 4) * 0.5, 8.0, 36.0);
    const qreal height = diameter + (percent ? 4 + textHeight : 0);
    const QRectF ring(box.center().x() - diameter / 2, box.center().y() - height / 2, diameter, diameter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::color(ColorRole::OnSurface), 1, Qt::SolidLine, Qt::RoundCap));
    if (fraction > 0 && percent) {
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc starts at the top and runs clockwise: a fraction of 0.25 spans -1440.
        painter.drawArc(ring, 90 * 16, -int(std::round(fraction * 360 * 16)));
    } else {
        const qreal t = turnPhase();
        // The arc grows from 40 degrees to 270 at half the period and shrinks back. Its start
        // makes two whole turns in that time, so nothing jumps when the phase returns to 0.
        const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
        painter.drawArc(ring, int(-t * 720 * 16), int(sweep * 16));
        requestFrame(target);
    }
    if (percent) {
        painter.setFont(font);
        painter.setPen(Theme::color(ColorRole::OnSurface));
        const QRectF text(box.left(), ring.bottom() + 4, box.width(), textHeight);
        // Cut off, not rounded: 0.999 shows 99%, and 100% waits for the end.
        painter.drawText(text, Qt::AlignCenter, QString::number(int(fraction * 100)) + u'%');
    }
    painter.restore();
}

void drawBroken(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setFont(Icons::font(Icons::Shape::Filled, int(std::min<qreal>(32, box.height()))));
    painter.setPen(Theme::color(ColorRole::Outline));
    // The text is the icon's name, which the icon font draws as one glyph.
    painter.drawText(box, Qt::AlignCenter, u"broken_image"_qs);
    painter.restore();
}

// Gathers the repaint requests of all views into one timer. The first request starts 33 ms of
// waiting, and later ones join it; a widget that asks several times is updated once. The timer
// fires once per start, so it rests when nobody asks.
class FrameClock {
public:
    static FrameClock& instance() {
        static FrameClock* clock = new FrameClock;
        return *clock;
    }
    void request(QWidget* widget) {
        // The raw pointer serves as a key and is not followed; the QPointer beside it becomes null
        // if the widget is deleted while it waits.
        _widgets.insert(widget, widget);
        if (!_timer.isActive()) _timer.start();
    }

private:
    FrameClock() {
        _timer.setSingleShot(true);
        _timer.setInterval(33);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            // The set is emptied before the updates, so that a request made from now on counts for
            // the next round.
            const auto widgets = std::exchange(_widgets, {});
            for (const QPointer<QWidget>& widget : widgets)
                if (widget) widget->update();
        });
    }
    QTimer _timer;
    QHash<QWidget*, QPointer<QWidget>> _widgets;
};

}  // namespace

// Rounded up, so that the decoded picture is not smaller than the box: 101 units at a ratio of
// 1.25 are 126.25 and become 127.
QSize deviceSize(const QPainter& painter, const QRectF& box) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return {int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio))};
}

void requestFrame(QWidget* widget) {
    if (widget) FrameClock::instance().request(widget);
}

void paintNoCover(QPainter& painter, const QRectF& box, const CoverLook& look) {
    static QCache<QString, QImage> drawn(16 << 20);  // bytes of the sizes drawn so far
    const QSize size = deviceSize(painter, box);
    const bool dark = Theme::instance().isDark();
    // The surface colour is part of the key, so a theme with another one gets its own picture.
    const QString key = u"%1x%2-%3-%4"_qs.arg(size.width())
                            .arg(size.height())
                            .arg(int(look.fit))
                            .arg(Theme::color(ColorRole::SurfaceContainerHigh).name());
    const QImage* image = drawn.object(key);
    if (!image) {
        // The picture in the theme's colours: its card and words on the surfaces around it, not a bright box
        // on a dark page.
        const auto themed = [](bool darkTheme) {
            QFile file(u":/assets/nocover.svg"_qs);
            QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            // The colours are replaced as text, so they must match the spelling in the SVG file; a
            // colour written otherwise there would stay as it is.
            if (darkTheme) {
                svg.replace("#E4E1EC", Theme::color(ColorRole::SurfaceContainerHigh).name().toUtf8());
                svg.replace("#C7C5D0", Theme::color(ColorRole::SurfaceContainer).name().toUtf8());
                svg.replace("#777680", Theme::color(ColorRole::OnSurfaceVariant).name().toUtf8());
                svg.replace("stroke-opacity=\"0.5\"", "stroke-opacity=\"0.12\"");
                svg.replace("fill-opacity=\"0.85\"", "fill-opacity=\"0.2\"");
            }
            return svg;
        };
        QSvgRenderer renderer(themed(dark));  // once per size and theme: the pictures are kept
        // At least one pixel each way, as an image of size zero is null and cannot be painted on.
        auto* made = new QImage(size.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        QPainter svg(made);
        svg.setRenderHint(QPainter::Antialiasing);
        renderer.render(&svg, placed(renderer.defaultSize(), QRectF(QPointF(), QSizeF(size)), look.fit));
        svg.end();
        image = made;
        // The cost is capped because QCache would delete a picture larger than its budget at once,
        // and `image` still points to it.
        drawn.insert(key, made, std::min<qsizetype>(made->sizeInBytes(), drawn.maxCost()));
    }
    // Drawn at the box's own size, so that it takes the corners of the pictures beside it.
    CoverLook fill = look;
    // The fit was applied when the SVG was rendered; applying it again would crop or shrink the
    // picture twice.
    fill.fit = ImageFit::Fill;
    drawPicture(painter, box, *image, fill);
}

void paintState(QPainter& painter, const QRectF& box, const ImageState& state, const CoverLook& look, QWidget* target) {
    using Status = ImageState::Status;
    switch (state.status) {
        case Status::Empty: fillPlaceholder(painter, box, look); return;
        case Status::Failed:
            fillPlaceholder(painter, box, look);
            drawBroken(painter, box);
            return;
        case Status::Loading:
            fillPlaceholder(painter, box, look);
            drawProgress(painter, box, state, look, target);
            return;
        case Status::Ready: break;
    }
    const qint64 age = state.readyAtMs > 0 ? Clock::nowMs() - state.readyAtMs : fadeOutMs;
    if (age >= fadeOutMs) {
        drawPicture(painter, box, state.image, look);
        return;
    }
    // The progress view fades out over a second while the picture fades in over half of it.
    painter.save();
    // After 250 ms the progress view is at 0.75 and the picture at 0.5; after 500 ms the picture
    // is full and the rest fades beneath it. Multiplying keeps an opacity the caller has set.
    painter.setOpacity(painter.opacity() * (1.0 - double(age) / fadeOutMs));
    ImageState loading;
    loading.fraction = 1.0;  // what fades is the finished load, not a new one
    fillPlaceholder(painter, box, look);
    // No target is passed, since the request at the end of the function already keeps the fade
    // going.
    drawProgress(painter, box, loading, look, nullptr);
    painter.restore();
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(1.0, double(age) / fadeInMs));
    drawPicture(painter, box, state.image, look);
    painter.restore();
    requestFrame(target);
}

void paintCover(QPainter& painter, const QRectF& box, const QString& address, const CoverLook& look, QWidget* target) {
    if (address.isEmpty()) {
        paintNoCover(painter, box, look);
        return;
    }
    ImageOptions options{deviceSize(painter, box), look.fit, look.switchNetworkAdapter, look.decryptId};
    paintState(painter, box, ImageLoader::instance().cover(address, options), look, target);
}

}  // namespace ImagePaint
