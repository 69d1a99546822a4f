// A label followed by chips that wrap onto further lines: the detail page's authors and tags.
#pragma once
#include <QLayout>
#include <QStringList>
#include <QWidget>

class ChipRow : public QWidget {
    Q_OBJECT
public:
    ChipRow(const QString& label, QWidget* parent = nullptr);
    // Hidden when the entries joined are blank.
    void setEntries(const QStringList& entries);

Q_SIGNALS:
    void entryClicked(const QString& entry);
    void entryCopyRequested(const QString& entry);  // a right click: what a long press does on a touch screen

private:
    QString _label;
};

// Lays its items out left to right, wrapping at the width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> _items;
    int _gap;
};
