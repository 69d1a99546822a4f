// The comic reader's reading area, painted: the loaded pictures in a vertical list (mode 0) or one a page,
// left to right (mode 1) or right to left (mode 2); with zoom, keys, the three tap zones, dragging, the wheel,
// the loading and empty boxes and the page-info box.
#pragma once
#include "http/photo_item.h"
#include "utils/task.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class MangaPageModel;
class QPushButton;
class QVariantAnimation;

class MangaView : public QWidget {
    Q_OBJECT
public:
    // Scroll mode: pictures are this wide at most (before zoom), centred on a wider window.
    static constexpr int widestPicture = 800;

    explicit MangaView(MangaPageModel* model, QWidget* parent = nullptr);
    ~MangaView() override;

    int mode() const { return _mode; }
    // Another mode at the same picture.
    void setMode(int mode);
    qreal zoom() const { return _zoom; }
    void setZoom(qreal zoom);

    // The next or the previous picture by the mode: the right and down keys, the left and up keys.
    void tapNextPage();
    void tapLastPage();
    // Brings picture `index` to the top of the list or onto the page.
    void showImage(int index, bool animated);

    bool isScrolling() const { return _isScrolling; }
    void setIsScrolling(bool on);

    // Scroll mode: where a picture lies in the view now, and the picture at the view's top.
    QRectF itemRect(int index) const;
    int topIndex() const { return _anchor; }
    // Page modes: the page shown (where an animation ends).
    int shownPage() const { return _pageTarget; }
    // Whether picture `index` has come, at the size the view shows it now.
    bool pictureReady(int index);

Q_SIGNALS:
    void middleTapped();  // the menu or the progress panel is to be toggled
    void edgeTapped();    // the menu is to be hidden

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int count() const;
    qreal pictureWidth() const;
    qreal aspectOf(int index) const;
    qreal heightOf(int index) const { return pictureWidth() * aspectOf(index); }
    qreal offset() const { return _fraction * heightOf(_anchor); }
    const PhotoItem* photoOf(int index);
    struct Shown;
    Shown picture(int index, QSize deviceSize);
    QSize requestSize(int index) const;

    void imagesChanged(bool replaced);
    void followModel(int index);
    void pollPictures();
    void scrollBy(qreal dy);
    void clampScroll();
    void scrolledTo();
    void scrollToImage(int index);
    void goToPage(int index, bool animated);
    void turnPage(int step);
    void settlePage();
    void panBy(QPointF delta);
    void loadNearEnd();
    void note(const QString& text);
    void placeRefresh();
    Task<> runLoadNext(bool thenStep);
    Task<> runLoadPrev();

    void paintScroll(QPainter& painter);
    void paintPages(QPainter& painter);
    void paintPicture(QPainter& painter, const QRectF& box, int index, QSize deviceSize);
    void paintBoxes(QPainter& painter);

    MangaPageModel* _model;
    int _mode = 0;
    qreal _zoom = 1;
    std::vector<qreal> _aspects;  // height ÷ width of each picture once it came; 0 before
    std::vector<std::optional<PhotoItem>> _photos;
    qreal _typicalAspect = 1.5;  // reserved for a picture still on its way
    int _anchor = 0;             // scroll mode: the picture at the view's top ...
    qreal _fraction = 0;         // ... and how far into it the top lies, as a share of its height
    qreal _panX = 0;             // scroll mode, zoomed wider than the view
    QPointF _pan;                // page modes, zoomed
    qreal _pagePos = 0;          // page modes: the page shown, fractional while it moves
    int _pageTarget = 0;
    int _stepWhenAppended = -1;  // a turn past the end waits for the chapter already on its way
    qreal _overscroll = 0;       // wheel past the top, towards the previous chapter
    bool _isScrolling = false;
    bool _following = false;  // the view itself moves the model's current picture
    QTimer _scrollEnd;
    QVariantAnimation* _animation;
    qreal _animated = 0;
    int _animationTarget = -1;
    QPoint _pressedAt;
    QPointF _lastMouse;
    bool _dragging = false;
    QString _note;
    QTimer _noteTimer;
    QPushButton* _refresh;
};
