// Rule strings of the rule language over a document: the first line is the rule, the rest the page (a
// JSON text is read as JSON, anything else as markup). Script steps have no engine here and fail as
// a rule without one does.
#include "api/analyzer_manager.h"
#include "companion/rust_lib.h"
#include "utils/json.h"

#include "fuzz_support.h"
#include "support/run_task.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    static const bool companion = (runTask(RustLib::instance().init()), true);
    (void)companion;
    const auto [rule, document] = Fuzz::split(Fuzz::bytes(data, size));
    Json content = Json::parse(document.begin(), document.end(), nullptr, false);
    if (content.is_discarded()) content = QString::fromUtf8(document).toStdString();
    AnalyzerManager manager(std::move(content), nullptr, nullptr);
    (void)runTask(manager.getString(rule, QStringLiteral("fuzz")));
    (void)runTask(manager.getStringList(rule, QStringLiteral("fuzz")));
    try {
        (void)runTask(manager.getElements(rule));
    } catch (const std::exception&) {  // a rule that cannot select: reported to its caller
    }
    return 0;
}
