// Rule import: rule data from an address, a file or the clipboard, turned into rules and stored.
#pragma once
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace RuleImport {

// A decoded value that holds no rules: not a JSON object with at least one entry, or an entry
// that is no rule.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GET of a rule file. Only http and https addresses are fetched; an answer above 399 is an error
// page and fails. `companion` sends it through the companion library's client.
Task<QByteArray> fetch(QString address, bool companion = false);

// The decoded value of the rule file at an address; none when the answer has no body.
Task<std::optional<Json>> fromAddress(QString address);
// The decoded value of a rule file, read off the event loop.
Task<Json> fromFile(QString path);

// Clipboard text is JSON, never a rule file: the object when it holds at least one entry,
// none for any other JSON value. Throws JsonText::ParseError when the text is no JSON.
std::optional<Json> fromClipboard(const QString& text);

// Every value of the decoded object as a rule, in its order. Throws FormatError.
std::vector<SiteRule> rulesOf(const Json& value);

// Stores the rules in one transaction, replacing stored rules of the same siteId, and returns
// how many rules the committed write holds (a siteId given twice counts once).
Task<int> store(std::vector<SiteRule> rules);

// The rule-file addresses in a text: on each line the stretch from its first "http" to its last
// ".kvz", when something lies between them.
QStringList getkvzUrl(const QString& text);

struct Outcome {
    int count = 0;                      // rules stored
    std::optional<QString> firstError;  // why the first address that could not be fetched failed
    int arrived = 0;                    // bodies fetched
};

// Fetches every address at once; bodies that hold no rules are skipped, and a body's rules end
// at its first value that is no rule. All rules found are stored together once every request ended.
Task<Outcome> fromAddresses(QStringList addresses, bool companion = true);

}  // namespace RuleImport
