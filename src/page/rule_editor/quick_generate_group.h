// The quick category generator "快速分类": a page of its own (route "/category") and a dialog of the rule
// editors, which remembers its inputs between openings.
#pragma once
#include "widget/navigator.h"

#include <QScrollArea>

struct GeneratGroupData;
class QuickGenerateController;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class Switch;

// The generator's column of fields and buttons.
class QuickGenerateView : public QScrollArea {
    Q_OBJECT
public:
    explicit QuickGenerateView(GeneratGroupData* data, QWidget* parent = nullptr);

    QuickGenerateController* controller() const { return _controller; }
    QPlainTextEdit* dataField() const { return _data; }
    QPlainTextEdit* regExpField() const { return _regExp; }
    QPlainTextEdit* requestField() const { return _requestCode; }
    QPlainTextEdit* moreKeysField() const { return _moreKeys; }
    // Puts "${name}" in place of the request rule's selection; nothing before the field had the focus.
    void replaceSmart(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showText(QPlainTextEdit* field, const QString& text);
    void refresh();

    QuickGenerateController* _controller;
    QPlainTextEdit* _data;
    QPlainTextEdit* _regExp;
    QPlainTextEdit* _matches;
    QPlainTextEdit* _subMatches;
    QPlainTextEdit* _replacement;
    QPlainTextEdit* _moreKeys;
    QPlainTextEdit* _requestCode;
    Switch* _json;
    QHBoxLayout* _keys;
    QStringList _shownKeys;
    bool _requestFocused = false;
};

class QuickGenerateGroup : public Page {
    Q_OBJECT
public:
    explicit QuickGenerateGroup(QWidget* parent = nullptr);
    QuickGenerateView* view() const { return _view; }

    // The generator over the process-wide record, in a dialog inset from the window's edges.
    static QuickGenerateView* openDialog(QWidget* host);

private:
    QuickGenerateView* _view;
};
