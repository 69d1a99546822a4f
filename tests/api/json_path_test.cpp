/*
 * Runs JsonPath over the cases of a suite kept as one JSON file. A case either marks its selector
 * as invalid, and then building the path must throw, or pairs a document with the answer that
 * selection must give. Some cases list several permitted answers, and matching one of them is
 * enough.
 */
#include "api/json_path.h"

#include <gtest/gtest.h>
#include <QFile>
#include <nlohmann/json.hpp>

namespace {

// select yields pointers to nodes; their values are copied in selection order, so a whole answer
// compares as one array.
Json selectValues(const JsonPath& path, const Json& document) {
    Json values = Json::array();
    for (const Json* node : path.select(document)) values.push_back(*node);
    return values;
}

}  // namespace

// Every case of the JSONPath compliance suite, read from the file that the npm package ships.
TEST(JsonPath, PassesTheComplianceSuite) {
    QFile file(QStringLiteral(KORVI_JSONPATH_CTS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const Json suite = Json::parse(data.begin(), data.end());
    int cases = 0;
    for (const Json& test : suite.at("tests")) {
        ++cases;
        const std::string name = test.at("name").get<std::string>();
        const std::string selector = test.at("selector").get<std::string>();
        SCOPED_TRACE(name + " | " + selector);
        if (test.value("invalid_selector", false)) {
            EXPECT_THROW(JsonPath{selector}, JsonPathError);
            continue;
        }
        try {
            const Json got = selectValues(JsonPath(selector), test.at("document"));
            if (test.contains("result")) {
                EXPECT_EQ(got, test.at("result")) << got.dump();
            } else {
                bool any = false;
                for (const Json& allowed : test.at("results")) any = any || got == allowed;
                EXPECT_TRUE(any) << got.dump();
            }
        } catch (const JsonPathError& error) {
            ADD_FAILURE() << "refused a valid query: " << error.what();
        }
    }
    // Without this floor, a file with an empty "tests" array would pass.
    EXPECT_GT(cases, 600);
}
