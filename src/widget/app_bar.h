// The bar at the top of every page: back arrow, centred title and actions.
#pragma once
#include <QWidget>

class QHBoxLayout;
class QLabel;
class IconButton;

class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBackVisible(bool visible);
    // A widget in the back arrow's place, which it hides: "完成" on pages that return a result.
    void setLeadingWidget(QWidget* widget);
    // A widget in the title's place, given all of its width: a search field.
    void setTitleWidget(QWidget* widget);
    // Actions sit at the right edge, in the order added.
    IconButton* addAction(const QString& iconName, const QString& toolTip);
    void addWidget(QWidget* widget);

    QSize sizeHint() const override { return {320, 56}; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTitle();

    IconButton* _back;
    QWidget* _leading = nullptr;
    QWidget* _titleWidget = nullptr;
    QLabel* _title;
    QWidget* _actions;
    QHBoxLayout* _actionLayout;
};
