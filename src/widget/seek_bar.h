// The progress slider of the players: played and buffered parts on a thin track, a round thumb to drag,
// and optionally the position and the duration in the two lower corners. It reports, it never seeks.
#pragma once
#include <QWidget>
#include <cstdint>
#include <optional>

class SeekBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbRadius = 5;

    explicit SeekBar(QWidget* parent = nullptr);

    // Milliseconds; the slider runs from 0 to the duration.
    void setDuration(std::int64_t ms);
    void setPosition(std::int64_t ms);
    void setBufferedPosition(std::int64_t ms);
    std::int64_t duration() const { return _duration; }
    std::int64_t position() const { return _position; }

    void setShowTime(bool show);
    // The track spans the whole width instead of leaving room for the thumb at both ends.
    void setCustomTrack(bool custom);
    // Light colours for a bar laid over a picture.
    void setOverMedia(bool overMedia);

    // Where the thumb and the played part stand: the value being dragged, else the position, at most
    // the duration.
    double value() const;
    double bufferedValue() const;
    std::optional<double> dragValue() const { return _dragValue; }
    QString positionText() const;
    QString durationText() const;
    QRectF trackRect() const;

    // A slider value as reported: whole milliseconds, halves away from zero.
    static std::int64_t wholeMilliseconds(double value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(std::int64_t ms);      // on every change during a drag
    void changeEnded(std::int64_t ms);  // once, when a drag ends

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double valueAt(double x) const;
    void change(double value);
    void end(double value);

    std::int64_t _duration = 0;
    std::int64_t _position = 0;
    std::int64_t _buffered = 0;
    bool _showTime = false;
    bool _customTrack = false;
    bool _overMedia = false;
    bool _hovered = false;
    bool _dragging = false;
    std::optional<double> _dragValue;
    // After a drag the thumb stays where it was let go until the owner gives a position again.
    std::optional<double> _heldValue;
};
