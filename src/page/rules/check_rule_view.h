// The dialog "校验规则" of the rule list: the steps to check, the time-out per rule, start, cancel and progress
// of a validity check of the selected rules. It works on the rule list's controller and closes only by "退出".
#pragma once
#include "widget/dialog.h"

class ManageSiteController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CheckRuleView : public Dialog {
    Q_OBJECT
public:
    CheckRuleView(QWidget* host, ManageSiteController* controller);

    QLineEdit* timeoutField() const { return _timeout; }
    QCheckBox* option(int index) const { return _options[index]; }
    QLabel* progress() const { return _progress; }
    QPushButton* startButton() const { return _start; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* exitButton() const { return _exit; }

private:
    void showConfig();
    void showState();

    ManageSiteController* _controller;
    QLineEdit* _timeout;
    QCheckBox* _options[4];
    QLabel* _progress;
    QPushButton* _start;
    QPushButton* _cancel;
    QPushButton* _exit;
};
