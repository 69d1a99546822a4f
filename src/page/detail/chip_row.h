// A label followed by chips that wrap onto further lines: the detail page's authors and tags.
#pragma once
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
