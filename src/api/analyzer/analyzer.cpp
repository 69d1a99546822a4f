/*
 * Turns a step's JSON input into text; the two functions differ only for arrays, where ["a","b"]
 * gives two lines from text but stays JSON in jsonOrText.
 */
#include "api/analyzer/analyzer.h"

#include "api/rule_value.h"

#include <nlohmann/json.hpp>

namespace AnalyzerInput {

QString text(const Json& input) {
    if (input.is_array()) {
        QStringList lines;
        for (const Json& element : input) lines << RuleValue::textOf(element);
        return lines.join(u'\n');
    }
    if (input.is_object()) return JsonText::dumpQ(input);
    return RuleValue::textOf(input);
}

QString jsonOrText(const Json& input) {
    if (input.is_array() || input.is_object()) return JsonText::dumpQ(input);
    return RuleValue::textOf(input);
}

}  // namespace AnalyzerInput
