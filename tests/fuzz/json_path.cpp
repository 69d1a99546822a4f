// JSONPath queries: the first line is the query, the rest the document.
#include "api/json_path.h"
#include "utils/json.h"

#include "fuzz_support.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [query, document] = Fuzz::split(Fuzz::bytes(data, size));
    try {
        const JsonPath path(query.toStdString());
        const Json root = Json::parse(document.begin(), document.end(), nullptr, false);
        if (!root.is_discarded()) (void)path.select(root);
    } catch (const JsonPathError&) {
    }
    return 0;
}
