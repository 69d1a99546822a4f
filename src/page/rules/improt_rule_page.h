// The network rule import "导入规则": rule files fetched from the addresses the user types.
#pragma once
#include "utils/task.h"
#include "widget/navigator.h"

class QPlainTextEdit;
class Spinner;

class ImprotRuleController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Fetches every ".kvz" address of the text at once and stores the rules found: the toast
    // "错误:" with the first failure, then "共导入" with the count unless no address answered. Imports may
    // overlap.
    Task<> import(QString text);
    int running() const { return _running; }

Q_SIGNALS:
    void runningChanged(int running);

private:
    int _running = 0;
};

class ImprotRulePage : public Page {
    Q_OBJECT
public:
    explicit ImprotRulePage(QWidget* parent = nullptr);

    ImprotRuleController* controller() const { return _controller; }
    QPlainTextEdit* field() const { return _field; }

private:
    ImprotRuleController* _controller;
    QPlainTextEdit* _field;
    Spinner* _spinner;
};
