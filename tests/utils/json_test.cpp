#include "utils/json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(JsonText, KeepsOrderIntegersAndFloats) {
    const Json value = JsonText::parse(QByteArrayView(R"({"b":1,"a":-9223372036854775808,"c":1.0})"));
    EXPECT_EQ(JsonText::dump(value), R"({"b":1,"a":-9223372036854775808,"c":1.0})");
}

TEST(JsonText, RefusesMalformedTruncatedAndDeepInput) {
    const std::string deep(100000, '[');
    for (const std::string& text :
         {std::string("{\"a\":"), std::string("\xff\xfe"), std::string("[1,]"), deep, std::string(R"(["\ud800"])")}) {
        EXPECT_THROW(JsonText::parse(QByteArrayView(text.data(), qsizetype(text.size()))), JsonText::ParseError);
    }
}
