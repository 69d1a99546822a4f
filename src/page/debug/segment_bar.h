// The segmented control in the title place of the debugger's pages: one choice chip per segment.
#pragma once
#include <QStringList>
#include <QWidget>

class QButtonGroup;

class SegmentBar : public QWidget {
    Q_OBJECT
public:
    explicit SegmentBar(const QStringList& labels, QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);  // no signal

Q_SIGNALS:
    void chosen(int index);

private:
    QButtonGroup* _group;
};
