// The field rows of the rule editors and the local import: a label over a control; the control a text field,
// a box that opens the field editor, or whatever the caller gives.
#pragma once
#include "utils/task.h"
#include "widget/pressable.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// A label above its control.
class EditBuildItemCustom : public QWidget {
    Q_OBJECT
public:
    EditBuildItemCustom(QWidget* control, const QString& label, QWidget* parent = nullptr);
};

// A one-line text field; every change of its text calls the action.
class EditBuildItem : public EditBuildItemCustom {
    Q_OBJECT
public:
    EditBuildItem(const QString& label, const QString& text, std::function<void(QString)> changed,
                  QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }

private:
    QLineEdit* _field;
};

// The box that shows a field's text on one line; a click opens the field editor with the field's key and
// text, and the edited text (none when the editor returned nothing) goes to the action.
class FieldPreview : public Pressable {
    Q_OBJECT
public:
    explicit FieldPreview(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return _text; }
    // A secret shows one dot per character, and no tool tip.
    void setMasked(bool masked);
    QSize sizeHint() const override { return {240, 35}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    bool _masked = false;
};

class EditBuildItemToEdit : public EditBuildItemCustom {
    Q_OBJECT
public:
    EditBuildItemToEdit(QString ruleRowType, std::function<void(std::optional<QString>)> result, const QString& label,
                        const QString& content, QWidget* parent = nullptr);
    void setContent(const QString& content);
    FieldPreview* preview() const { return _preview; }

private:
    Task<> edit();

    QString _ruleRowType;
    std::function<void(std::optional<QString>)> _result;
    FieldPreview* _preview;
};
