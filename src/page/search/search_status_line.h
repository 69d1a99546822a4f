// The line above search hits: "可用规则为空", or a spinner and the percentage while rules are searched,
// and the count of failed rules, which opens their reasons.
#pragma once
#include "page/search/global_search_controller.h"

#include <QWidget>

class QLabel;
class QPushButton;
class Spinner;

class SearchStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit SearchStatusLine(QWidget* parent = nullptr);

    // Hides itself when there is nothing to say.
    void showState(bool noRules, double progress, std::vector<SearchFailure> failures);
    QString text() const;
    void showFailures();

private:
    Spinner* _spinner;
    QLabel* _text;
    QPushButton* _failuresButton;
    std::vector<SearchFailure> _failures;
};
