// Widgets that show one network picture: a parsed image address, or a cover address with its corners.
#pragma once
#include "widget/image_paint.h"

#include <QWidget>

// A parsed image address: inline bytes from memory, fetched ones through the image cache, with the progress
// view while loading, the error placeholder when that fails, and a fade-in.
class UIFadeInImage : public QWidget {
    Q_OBJECT
public:
    explicit UIFadeInImage(QWidget* parent = nullptr);

    void setPhoto(std::optional<PhotoItem> photo);
    void setFit(ImageFit fit);
    void setSwitchNetworkAdapter(bool on);
    void setDecryptId(std::optional<QString> id);
    const CoverLook& look() const { return _look; }

    QSize sizeHint() const override { return {240, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    CoverLook _look;

private:
    std::optional<PhotoItem> _photo;
};

// A cover by its address text: the no-cover picture for an empty one, else the picture clipped to the corner
// radius. The text is parsed when painted; a malformed one shows the error placeholder.
class UIImageItem : public UIFadeInImage {
    Q_OBJECT
public:
    explicit UIImageItem(QWidget* parent = nullptr);

    void setCover(std::optional<QString> cover);
    void setRadius(qreal radius);
    // The cover's identity across pages; pages that show the same work's cover name it alike.
    void setHeroTag(std::optional<QString> tag) { _heroTag = std::move(tag); }
    const std::optional<QString>& heroTag() const { return _heroTag; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> _cover;
    std::optional<QString> _heroTag;
};
