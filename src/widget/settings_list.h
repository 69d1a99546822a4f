// Grouped lists of entries in the inset style: a grey header above a rounded section of rows.
#pragma once
#include "widget/pressable.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One entry: a leading icon, a title, an optional value text and a chevron.
class SettingsRow : public Pressable {
    Q_OBJECT
public:
    SettingsRow(const QString& iconName, const QString& title, QWidget* parent = nullptr);

    void setValueText(const QString& text);
    // A line under the title that says what the entry does.
    void setSubtitle(const QString& text);
    // A widget in place of the value text and chevron (a switch, a field).
    void setTrailingWidget(QWidget* widget);
    void setChevronVisible(bool visible);
    QSize sizeHint() const override { return {320, minimumHeight()}; }
    // A row keeps its height in a tight space (a dialog): it never squeezes its text.
    QSize minimumSizeHint() const override { return {120, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _value;
    QLabel* _chevron;
};

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

    SettingsRow* addRow(const QString& iconName, const QString& title);
    void addWidget(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _header;
    QWidget* _box;
    QVBoxLayout* _rows;
};
