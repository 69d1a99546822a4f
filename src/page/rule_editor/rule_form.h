// The forms of the site-rule editor as one table of rows: per tab, which field each row edits, how, and
// under which label. The form view and the discover page editor build their widgets from it.
#pragma once
#include "model/site_rule.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace RuleForm {

enum class Kind {
    Text,     // typed in place
    Field,    // a preview; the field editor edits it
    Switch,   // on or off
    Chooser,  // one of a list of names
    Divider,
};

enum class Choices { None, SiteType, DisplayType };

struct Row {
    Kind kind = Kind::Divider;
    QString label;
    QString key;  // the field editor's key; a switch's own text
    std::function<Text*(SiteRule&)> text;
    std::function<Bool*(SiteRule&)> flag;
    std::function<Int*(SiteRule&)> number;  // a chooser's value; the level field
    bool flagDefault = false;               // what a switch shows while its field is absent
    Choices choices = Choices::None;
    bool masked = false;                         // the preview shows one dot per character
    bool pairsWithNext = false;                  // shares its line with the row after it
    std::function<bool(const SiteRule&)> shown;  // none: always shown
};

// The tab labels, in order; the discover tab is built apart.
const QStringList& tabLabels();
// The rows of a tab other than the discover tab; empty for that one.
const std::vector<Row>& rows(int tab);
// The rows of the discover page editor over the page at `position` of the rule's discover pages.
std::vector<Row> discoverRows(int position);

QStringList choiceNames(Choices choices);

}  // namespace RuleForm
