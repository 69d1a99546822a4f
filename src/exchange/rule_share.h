// Sharing rules: a rule file of the chosen rules, written to the share folder for the user to pass on.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <vector>

namespace RuleShare {

// "shareCache" in the documents folder.
QString folder();

// A file name made from a rule's name: every character that a file name cannot hold, and
// every path separator, becomes "_", so that the file always lands in the share folder;
// the name is cut to 80 characters.
QString safeFileName(const QString& name);

// Writes the rules as one rule file, "<name>.kvz" for a single rule and "kvSource.kvz" otherwise,
// replacing a file of that name, and returns its path. Throws when it cannot be written.
Task<QString> write(std::vector<SiteRule> rules, bool encrypt);

}  // namespace RuleShare
