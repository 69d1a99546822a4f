// The loading, empty and error states that every page and list shows in place of its content.
#pragma once
#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// A circular Material progress indicator that turns while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 40);
    QSize sizeHint() const override { return {_diameter, _diameter}; }
    // The arc's colour where the theme's primary would not stand out from what lies under it.
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    std::optional<QColor> _color;
    QVariantAnimation* _turn;
};

class StatusView : public QWidget {
    Q_OBJECT
public:
    explicit StatusView(QWidget* parent = nullptr);

    void showLoading(const QString& text = {});
    void showEmpty(const QString& text, const QString& iconName = QStringLiteral("inbox"),
                   const QString& actionText = {});
    void showError(const QString& text, const QString& actionText = QStringLiteral("重试"));

Q_SIGNALS:
    void actionTriggered();

private:
    Spinner* _spinner;
    QLabel* _icon;
    QLabel* _text;
    QPushButton* _action;
};
