/*
 * Stores a cover's address and look, and hands both to ImagePaint::paintCover at each paint; the
 * setters here only store a value and schedule a repaint.
 */
#include "widget/network_image.h"

#include "widget/theme.h"

#include <QPainter>

UIImageItem::UIImageItem(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&ImageLoader::instance(), &ImageLoader::changed, this, qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void UIImageItem::setSwitchNetworkAdapter(bool on) {
    _look.switchNetworkAdapter = on;
    update();
}

void UIImageItem::setCover(std::optional<QString> cover) {
    _cover = std::move(cover);
    update();
}

void UIImageItem::setRadius(qreal radius) {
    _look.radius = radius;
    update();
}

// An unset cover is painted just like an empty address.
void UIImageItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ImagePaint::paintCover(painter, rect(), _cover.value_or(QString()), _look, this);
}
