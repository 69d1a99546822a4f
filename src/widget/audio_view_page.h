// The floating mini audio player that a page lays over its content: the chapter that plays and a play
// button, shown while the background audio handler has a work and has not been closed, and only on the
// outermost page that has one. It can be dragged anywhere over the page; a click opens the audio page.
#pragma once
#include <QWidget>

class IconButton;
class UIImageItem;

class AudioViewPage : public QWidget {
    Q_OBJECT
public:
    // Lies over `page`, which it follows in size, in the bottom corner of `side` (left or right) until the
    // user moves it; a page whose own buttons float in the right corner takes the left.
    explicit AudioViewPage(QWidget* page, Qt::AlignmentFlag side = Qt::AlignRight);

    QString titleText() const { return _title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    bool nested() const;
    void keepInside();
    void openAudioPage();

    UIImageItem* _cover;
    IconButton* _playPause;
    QString _title;
    QPoint _pressedAt;
    QPoint _startPosition;
    bool _dragging = false;
    bool _placed = false;  // the user moved it: it stays there
    Qt::AlignmentFlag _side;
};
