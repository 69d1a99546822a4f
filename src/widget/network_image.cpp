#include "widget/network_image.h"

#include "widget/theme.h"

#include <QPainter>

UIFadeInImage::UIFadeInImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&ImageLoader::instance(), &ImageLoader::changed, this, qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void UIFadeInImage::setPhoto(std::optional<PhotoItem> photo) {
    _photo = std::move(photo);
    update();
}

void UIFadeInImage::setFit(ImageFit fit) {
    _look.fit = fit;
    update();
}

void UIFadeInImage::setSwitchNetworkAdapter(bool on) {
    _look.switchNetworkAdapter = on;
    update();
}

void UIFadeInImage::setDecryptId(std::optional<QString> id) {
    _look.decryptId = std::move(id);
    update();
}

void UIFadeInImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ImagePaint::paintPhoto(painter, rect(), _photo, _look, this);
}

UIImageItem::UIImageItem(QWidget* parent) : UIFadeInImage(parent) {}

void UIImageItem::setCover(std::optional<QString> cover) {
    _cover = std::move(cover);
    update();
}

void UIImageItem::setRadius(qreal radius) {
    _look.radius = radius;
    update();
}

void UIImageItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ImagePaint::paintCover(painter, rect(), _cover.value_or(QString()), _look, this);
}
