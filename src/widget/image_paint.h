// How every view draws a network picture: the picture with its fit, corners and fade-in, or its placeholders.
#pragma once
#include "widget/image_loader.h"

#include <QRectF>

class QPainter;
class QWidget;

struct CoverLook {
    qreal radius = 0;  // corners; 0 or less is square
    ImageFit fit = ImageFit::Cover;
    bool switchNetworkAdapter = false;
    std::optional<QString> decryptId;
};

namespace ImagePaint {

// The picture of an image address in `box`, or the no-cover picture when the address is empty. While the
// picture loads or fades in, `target` is asked to repaint.
void paintCover(QPainter& painter, const QRectF& box, const QString& address, const CoverLook& look, QWidget* target);

// The program's own picture of a missing cover, with the corners of the look and never faded.
void paintNoCover(QPainter& painter, const QRectF& box, const CoverLook& look);
// One state of the loader: picture, progress view, error placeholder or empty placeholder.
void paintState(QPainter& painter, const QRectF& box, const ImageState& state, const CoverLook& look, QWidget* target);

// The size in device pixels at which a box of the painter is decoded.
QSize deviceSize(const QPainter& painter, const QRectF& box);

// One repaint of `widget` within a frame's time: spinners and fades in views that hold no widget per picture.
void requestFrame(QWidget* widget);

}  // namespace ImagePaint
