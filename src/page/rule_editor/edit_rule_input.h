// The rule field editor, route "/manageSite/editSite/editInput": one field's text edited full-screen with a bar
// of snippets to insert at the cursor; "完成" returns the text, after a JSON check for the two JSON fields.
#pragma once
#include "widget/navigator.h"

#include <QString>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

class EditRuleInput : public Page {
    Q_OBJECT
public:
    EditRuleInput(QString ruleRowType, QString content, QWidget* parent = nullptr);

    // The page's title for a field key; empty for a key it does not know.
    static QString titleOf(const QString& ruleRowType);
    // The check "完成" makes: the two JSON fields must hold a JSON object (or nothing). A failure shows
    // its toast and returns false.
    static bool checkInputValid(const QString& ruleRowType, const QString& text);

    struct Snippet {
        QString label;
        QString value;  // "getNativeUserAgent" opens the user-agent page instead
    };
    static const std::vector<std::vector<Snippet>>& snippets();

    // Puts `value` in place of the selection (or at the cursor) and leaves the cursor after it.
    void insert(const QString& value);
    QString text() const;

    // Only "完成" leaves, with the text it checked: Esc and the back button do what it does.
    bool canGoBack() override {
        finish();
        return false;
    }

private:
    void finish();

    QString _ruleRowType;
    QPlainTextEdit* _field;
    QLineEdit* _secret = nullptr;  // the password field instead
    bool _focused = false;         // the field had the focus once: snippets go into it
};
