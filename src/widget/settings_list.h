// Grouped lists of entries in the inset style: a grey header above a rounded section of rows.
#pragma once
#include <QWidget>

class QLabel;
class QVBoxLayout;

// One entry: a leading icon, a title, an optional value text and a chevron.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& iconName, const QString& title, QWidget* parent = nullptr);

    void setValueText(const QString& text);
    // A widget in place of the value text and chevron (a switch, a field).
    void setTrailingWidget(QWidget* widget);
    void setChevronVisible(bool visible);
    QSize sizeHint() const override { return {320, 52}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString _icon;
    QLabel* _title;
    QLabel* _value;
    QLabel* _chevron;
    bool _hovered = false;
    bool _pressed = false;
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
