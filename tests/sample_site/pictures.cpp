/*
 * Draws covers and comic pages with QPainter from the arguments alone and returns them as PNG
 * bytes. Colours, sizes and positions come from arithmetic on those arguments, so the same request
 * gives the same picture and nothing is stored.
 */
#include "pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

std::string png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Steps of 47 degrees spread neighbouring seeds round the colour wheel: seed 3 gives 141, seed 8
// gives 376 % 360 = 16.
QColor hue(int seed, int saturation, int value) { return QColor::fromHsv((seed * 47) % 360, saturation, value); }

}  // namespace

namespace SamplePictures {

std::string cover(const QString& kind, int id) {
    QImage image(240, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The kind shifts the seed so that works of different kinds with one id seldom look alike; at
    // most 96 is added.
    const int seed = id + int(qHash(kind) % 97);
    QLinearGradient ground(0, 0, 0, 320);
    ground.setColorAt(0, hue(seed, 90, 230));
    ground.setColorAt(1, hue(seed + 3, 160, 120));
    painter.fillRect(image.rect(), ground);
    // A few soft shapes, different for every work: no text, so no font is needed to draw it.
    for (int i = 0; i < 5; ++i) {
        QColor shape = hue(seed + i * 11, 60, 255);
        shape.setAlpha(70);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape);
        // Diameters run from 60 to 179. A centre near the edge lets the shape run off the picture,
        // where it is clipped.
        const int size = 60 + (seed * (i + 3)) % 120;
        painter.drawEllipse(QPoint((seed * 37 * (i + 1)) % 240, (seed * 53 * (i + 2)) % 320), size / 2, size / 2);
    }
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawRect(0, 250, 240, 70);
    return png(image);
}

std::string comicPage(int comic, int chapter, int page) {
    QImage image(800, 1200, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 242));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 6));
    // Panels, laid out by the page's own numbers.
    const int rows = 2 + (comic + page) % 2;
    // Leaves 30 pixels above and below: two rows are 570 high each, three are 380. Panels are
    // drawn 20 shorter for the gap between rows.
    const int panelHeight = (1200 - 60) / rows;
    for (int r = 0; r < rows; ++r) {
        const bool split = (chapter + page + r) % 2 == 0;
        const int top = 30 + r * panelHeight;
        const QColor fill = hue(comic * 13 + chapter * 7 + page * 3 + r, 40, 235);
        if (split) {
            painter.setBrush(fill);
            painter.drawRect(30, top, 360, panelHeight - 20);
            painter.setBrush(fill.darker(110));
            painter.drawRect(410, top, 360, panelHeight - 20);
        } else {
            painter.setBrush(fill);
            painter.drawRect(30, top, 740, panelHeight - 20);
        }
    }
    // The page number as a row of dots, readable in a screenshot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 60));
    for (int i = 0; i < page; ++i) painter.drawEllipse(QPoint(60 + i * 30, 1175), 9, 9);
    return png(image);
}

}  // namespace SamplePictures
