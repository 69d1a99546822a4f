// The controls laid over the picture: light icon buttons, the bottom bar with play and pause, the seek bar
// with both times, the volume and full screen, and the casting bar that drives a renderer instead.
#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <cstdint>

class QLabel;
class QSlider;
class SeekBar;
class VideoPlayerModel;

// A Material icon in white over the picture, with a hover and press layer.
class MediaButton : public QAbstractButton {
    Q_OBJECT
public:
    MediaButton(const QString& iconName, const QString& toolTip, int iconSize, QWidget* parent = nullptr);
    // A bold text instead of an icon.
    MediaButton(const QString& text, QWidget* parent);
    void setIconName(const QString& name);
    void setAccent(bool accent);  // red: a switch that is on
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _name;
    int _iconSize;
    bool _accent = false;
    bool _hovered = false;
};

class VideoControlBar : public QWidget {
    Q_OBJECT
public:
    explicit VideoControlBar(VideoPlayerModel* model, QWidget* parent = nullptr);

    SeekBar* seekBar() const { return _seek; }
    MediaButton* playButton() const { return _play; }
    QSlider* volume() const { return _volume; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    void showProgress();

    VideoPlayerModel* _model;
    MediaButton* _play;
    SeekBar* _seek;
    MediaButton* _mute;
    QSlider* _volume;
    MediaButton* _fullScreen;
    int _volumeBefore = 100;  // what unmuting returns to
};

// While casting: play and pause of the renderer, the next episode, its seek bar and its times.
class CastControlBar : public QWidget {
    Q_OBJECT
public:
    explicit CastControlBar(VideoPlayerModel* model, QWidget* parent = nullptr);

    MediaButton* playButton() const { return _play; }
    MediaButton* nextButton() const { return _next; }
    SeekBar* seekBar() const { return _seek; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState();

    VideoPlayerModel* _model;
    MediaButton* _play;
    MediaButton* _next;
    SeekBar* _seek;
    QLabel* _time;
};
