/*
 * Parses text into Json and dumps it again to show that key order and number kinds survive, then
 * feeds in broken texts to check the error path. A refusal must arrive as JsonText::ParseError
 * with a Chinese sentence, while the parser's own wording goes to the shared debug log.
 */
#include "utils/json.h"

#include "utils/debug_log.h"
#include "utils/task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(JsonText, KeepsOrderIntegersAndFloats) {
    // The value of "a" is the smallest 64-bit integer, which a detour through double or an
    // unsigned type could spoil. 1.0 must not come back as 1.
    const Json value = JsonText::parse(QByteArrayView(R"({"b":1,"a":-9223372036854775808,"c":1.0})"));
    EXPECT_EQ(JsonText::dump(value), R"({"b":1,"a":-9223372036854775808,"c":1.0})");
    // A key given twice keeps its first place and its last value; nesting and arrays keep their shape.
    EXPECT_EQ(JsonText::dump(JsonText::parse(QByteArrayView(R"({"k":1,"x":[{"a":{}},[]],"k":{"z":2},"u":"é"})"))),
              R"({"k":{"z":2},"x":[{"a":{}},[]],"u":"é"})");
    EXPECT_EQ(JsonText::parse(QByteArrayView("7")), 7);
    // An object of many keys keeps them all in order.
    std::string wide = "{";
    // Only the first key goes without a comma: "k0":0,"k1":1 and so on.
    for (int i = 0; i < 200000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    const Json many = JsonText::parse(QByteArrayView(wide.data(), qsizetype(wide.size())));
    ASSERT_EQ(many.size(), 200000u);
    EXPECT_EQ(many.begin().key(), "k0");
    EXPECT_EQ(many.back(), 199999);
}

TEST(JsonText, RefusesMalformedTruncatedAndDeepInputInChinese) {
    const std::string deep(100000, '[');
    DebugLog& log = debugLog();
    // Details are recorded only while the log is open; the end of the test closes and empties it
    // again because the log is shared.
    log.open = true;
    for (const std::string& text : {std::string("{\"a\":"), std::string("\xff\xfe"), std::string("[1,]"), deep,
                                    std::string(R"(["\ud800"])"), std::string()}) {
        try {
            JsonText::parse(QByteArrayView(text.data(), qsizetype(text.size())));
            ADD_FAILURE() << "parsed: " << text.substr(0, 20);
        } catch (const JsonText::ParseError& error) {
            // The user reads a sentence of ours; the parser's English is the detail.
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(u"数据不是有效的 JSON") || message == u"JSON 嵌套过深") << error.what();
            EXPECT_FALSE(message.contains(u"parse") || message.contains(u"exception")) << error.what();
            EXPECT_EQ(TaskErrors::describe(error), message);
        }
    }
    // Six texts are refused but five entries are expected, so one refusal leaves no parser detail.
    EXPECT_EQ(log.errors.size(), 5u) << "a parser's detail reaches the debug log when it is told";
    EXPECT_TRUE(log.errors.front().text.contains(u"parse error"));
    log.open = false;
    log.clear();
}
