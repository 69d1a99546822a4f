// JSONPath queries (RFC 9535) over JSON values, with the standard functions length, count, match, search and value.
#pragma once
#include "utils/json.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

// A query that does not follow the grammar or is not well-typed.
class JsonPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonPath {
public:
    // Throws JsonPathError.
    explicit JsonPath(std::string_view query);
    ~JsonPath();
    JsonPath(JsonPath&&) noexcept;
    JsonPath& operator=(JsonPath&&) noexcept;

    // The selected nodes in document order; they point into `root`.
    std::vector<const Json*> select(const Json& root) const;

    struct Query;

private:
    std::unique_ptr<Query> _query;
};
