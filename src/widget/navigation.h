// The home screen's destinations: a rail at the side of wide windows, a bar at the bottom of narrow ones.
#pragma once
#include <QWidget>
#include <vector>

struct Destination {
    QString label;
    QString icon;          // Material name, drawn outlined when not selected
    QString selectedIcon;  // drawn filled when selected
};

// What the rail and the bar share: destinations, the selected one, and the pill indicator.
class NavigationBase : public QWidget {
    Q_OBJECT
public:
    NavigationBase(std::vector<Destination> destinations, QWidget* parent);

    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);
    // Where the destination of that label lies, to be clicked; empty when there is none.
    QRect destinationRect(const QString& label) const;

Q_SIGNALS:
    void destinationClicked(int index);

protected:
    virtual QRect itemRect(int index) const = 0;
    virtual QRect pillRect(const QRect& item) const = 0;
    virtual bool showsLabel(int index) const = 0;
    virtual QRect labelRect(const QRect& item, const QRect& pill) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    int indexAt(const QPoint& point) const;

    std::vector<Destination> _destinations;
    int _current = 0;
    int _hovered = -1;
    int _focused = 0;
};

// Wide windows: an 80-pixel column of destinations, every label shown.
class NavigationRail : public NavigationBase {
    Q_OBJECT
public:
    using NavigationBase::NavigationBase;
    QSize sizeHint() const override { return {80, 400}; }

protected:
    QRect itemRect(int index) const override;
    QRect pillRect(const QRect& item) const override;
    bool showsLabel(int) const override { return true; }
    QRect labelRect(const QRect& item, const QRect& pill) const override;
};

// Narrow windows: a 61-pixel bar; only the selected destination shows its label.
class NavigationBar : public NavigationBase {
    Q_OBJECT
public:
    using NavigationBase::NavigationBase;
    QSize sizeHint() const override { return {400, 61}; }

protected:
    QRect itemRect(int index) const override;
    QRect pillRect(const QRect& item) const override;
    bool showsLabel(int index) const override { return index == _current; }
    QRect labelRect(const QRect& item, const QRect& pill) const override;
};
