// The player region: the picture, and over it the spinner, the loading text, the tip, the lock, the thin
// progress line, the top bar, the bottom controls and the speed panel; while casting a placeholder, the exit
// button and the casting bar. Space, the arrow keys and the mouse drive it.
#pragma once
#include <QWidget>

class CastControlBar;
class MediaButton;
class Spinner;
class VideoControlBar;
class VideoPlayerModel;
class VideoSurface;

class VideoPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerView(VideoPlayerModel* model, QWidget* parent = nullptr);

    VideoSurface* surface() const { return _surface; }
    VideoControlBar* controls() const { return _controls; }
    QWidget* speedPanel() const { return _speedPanel; }
    QWidget* loadingText() const { return _loadingText; }
    QWidget* tip() const { return _tip; }
    Spinner* spinner() const { return _spinner; }
    MediaButton* lockButton() const { return _lock; }
    QWidget* castPlaceholder() const { return _castPlaceholder; }
    MediaButton* exitCastButton() const { return _exitCast; }
    CastControlBar* castBar() const { return _castBar; }
    // The speed panel's entry of that speed, in the panel's coordinates.
    QRect speedEntryRect(int index) const;

Q_SIGNALS:
    void backRequested();  // the top bar's arrow in page layout

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void placeLayers();
    void showLayers();

    VideoPlayerModel* _model;
    VideoSurface* _surface;
    Spinner* _spinner;
    QWidget* _progressLine;
    MediaButton* _lock;
    QWidget* _loadingText;
    QWidget* _tip;
    QWidget* _topBar;
    MediaButton* _mirror;
    MediaButton* _refresh;
    MediaButton* _zoom;
    MediaButton* _exitCast;
    VideoControlBar* _controls;
    QWidget* _speedPanel;
    QWidget* _castPlaceholder;
    CastControlBar* _castBar;
};
