// The picture: frames of the player's current instance drawn by the media library into an image of the
// widget's size, mirrored on request. Mouse gestures on it become signals.
#pragma once
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class KorviKitPlayer;
class PlayerInstance;

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(KorviKitPlayer* player, QWidget* parent = nullptr);

    void setMirrored(bool mirrored);
    bool mirrored() const { return _mirrored; }
    // Frames painted since the instance started; the last one drawn.
    int framesPainted() const { return _painted; }
    const QImage& frame() const { return _frame; }

Q_SIGNALS:
    void framePainted();  // after each paint that showed a frame
    void activity();      // the mouse moved or was pressed: the controls show
    void clicked();
    void doubleClicked();
    void longPressed();
    void longPressEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void attach();
    void renderFrame(bool force);

    KorviKitPlayer* _player;
    QPointer<PlayerInstance> _instance;
    QImage _frame;
    bool _hasFrame = false;
    bool _mirrored = false;
    int _painted = 0;
    QTimer _hold;
    bool _holding = false;
};
