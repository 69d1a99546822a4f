// The segmented control in the title place of the debugger's pages: segments of equal width in one outlined
// pill, the chosen one filled; arrows and clicks choose.
#pragma once
#include <QStringList>
#include <QWidget>

class SegmentBar : public QWidget {
    Q_OBJECT
public:
    explicit SegmentBar(const QStringList& labels, QWidget* parent = nullptr);

    int current() const { return _current; }
    void setCurrent(int index);  // no signal
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentAt(const QPoint& at) const;
    int segmentWidth() const;
    void choose(int index);

    QStringList _labels;
    int _current = 0;
    int _hovered = -1;
};
