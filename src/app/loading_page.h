// The launch view shown while start-up opens the library, and what it shows when that fails.
#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class Spinner;

class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget* parent = nullptr);

    // Replaces the spinner by the reason and a way out.
    void showFailure(const QString& reason, const QString& folder);

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The failure's column starts below the emblem of the launch picture, which it would cover otherwise.
    void placeFailure();

    class QSpacerItem* _above;
    bool _failed = false;
    Spinner* _spinner;
    QLabel* _text;
    QLabel* _reason;
    QWidget* _actions;
};
