// A column of buttons that floats over a page's body, 20 pixels from its right edge and 80 from its bottom.
#pragma once
#include <QWidget>
#include <functional>

class QPushButton;

class FloatingButtons : public QWidget {
    Q_OBJECT
public:
    explicit FloatingButtons(QWidget* host);
    QPushButton* addButton(const QString& text, std::function<void()> clicked);
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};
