// A widget that shows one cover by its address, with its corners, loading view and fade-in.
#pragma once
#include "widget/image_paint.h"

#include <QWidget>

// A cover by its address text: the no-cover picture for an empty one, else the picture clipped to the corner
// radius. The text is parsed when painted; a malformed one shows the error placeholder.
class UIImageItem : public QWidget {
    Q_OBJECT
public:
    explicit UIImageItem(QWidget* parent = nullptr);

    void setSwitchNetworkAdapter(bool on);
    QSize sizeHint() const override { return {240, 240}; }

    void setCover(std::optional<QString> cover);
    void setRadius(qreal radius);
    // The cover's identity across pages; pages that show the same work's cover name it alike.
    void setHeroTag(std::optional<QString> tag) { _heroTag = std::move(tag); }
    const std::optional<QString>& heroTag() const { return _heroTag; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CoverLook _look;
    std::optional<QString> _cover;
    std::optional<QString> _heroTag;
};
