// Rule files and rule texts as users import them: a file of any form, or text from the clipboard.
#include "exchange/rule_file.h"
#include "exchange/rule_import.h"
#include "model/site_rule.h"

#include "fuzz_support.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    const QByteArrayView input = Fuzz::bytes(data, size);
    try {
        (void)RuleFile::formOf(input);
        const Json rule = RuleFile::decryptRule(input);
        (void)RuleImport::rulesOf(rule);
    } catch (const std::exception&) {  // refused as no rule file: what an import reports
    }
    try {  // the import page reports each of these failures
        if (const std::optional<Json> pasted = RuleImport::fromClipboard(QString::fromUtf8(input)))
            for (const SiteRule& rule : RuleImport::rulesOf(*pasted)) (void)rule.toJson();
    } catch (const std::exception&) {
    }
    (void)RuleImport::getkvzUrl(QString::fromUtf8(input));
    return 0;
}
