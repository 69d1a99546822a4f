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

private:
    Spinner* _spinner;
    QLabel* _text;
    QLabel* _reason;
    QWidget* _actions;
};
