// The rule language by data: each row is a content, a rule, which evaluation, and what it gives.
#include "api/analyzer/analyzer_selector.h"
#include "api/analyzer_manager.h"
#include "api/ecma_regex.h"
#include "api/script/js_engine.h"
#include "utils/debug_log.h"

#include "companion/companion_support.h"
#include "script_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <nlohmann/json.hpp>

namespace {

// Chooses the AnalyzerManager call, and with it the shape of the answer: one string, a list of
// strings, or a list of JSON values that keep their types.
enum class Read { String, List, Elements };

// One case of the table. Content given as a page or plain text is a JSON string, so it carries its
// own quotes inside the raw literal.
struct Row {
    const char* content;  // JSON
    // Plain UTF-8 text, not JSON, so one level of C++ escaping applies: "\\d" in the source
    // reaches the rule as \d.
    const char* rule;
    // The same rule can answer differently by call. On {"a":[1,2]}, "$.a@js:return result.length"
    // gives "4" as a string, because the script receives the joined text "1  2", but [2] as
    // elements, because it receives the array itself.
    Read read;
    // Compared after parsing, so spacing in the literal is free but types count: "2" and 2 are
    // different answers.
    const char* expected;  // JSON
};

// clang-format off
const Row rows[] = {
    // JSONPath
    {R"({"a":[1,2]})",                          "$.a",                       Read::List,     R"(["1","2"])"},
    {R"({"a":[1,2]})",                          "$.a",                       Read::String,   R"("1  2")"},
    {R"({"a":["x","y"]})",                      "$.a[*]",                    Read::String,   R"("xy")"},
    {R"({"id":7,"name":"n"})",                  "@json:第{$.id}卷 {$.name}",  Read::String,   R"("第7卷 n")"},
    {R"("{\"a\": [1, 2,], }")",                 "$.a[1]",                    Read::String,   R"("2")"},
    {R"("{\"t\": \"a, ]b,}\", }")",              "$.t",                       Read::String,   R"("a, ]b,}")"},
    {R"({"list":[{"t":"a"},{"t":"b"}]})",       "$.list",                    Read::Elements, R"([{"t":"a"},{"t":"b"}])"},
    {R"({"list":[{"t":"a"},{"t":"b"}]})",       "$.list[?@.t=='b'].t",       Read::List,     R"(["b"])"},
    {R"({"n":null,"f":1.0})",                   "$.n&&$.f",                  Read::String,   R"("null  1.0")"},
    {R"("not json")",                           "$[0]",                      Read::String,   R"("not json")"},
    // Regular expressions: whole matches, chains, interleaving, groups
    {R"("第1章 风起 第2章 云涌")",                 ":第\\d+章",                  Read::List,     R"(["第1章","第2章"])"},
    {R"("第1章 风起 第2章 云涌")",                 "@regex:第\\d+章",            Read::String,   R"("第1章  第2章")"},
    {R"("10 23 31")",                           "@regex:\\d+AND[13]",        Read::List,     R"(["1","3","3","1"])"},
    {R"("one two three")",                      "@regexp:\\bt\\w+%%\\bo\\w+", Read::List,    R"(["two","one","three"])"},
    {R"("1-2 3-4")",                            "@match:(\\d)-(\\d)@@2",     Read::String,   R"("2  4")"},
    {R"("1-2")",                                "@match:(\\d)-(\\d)|(x)@@3", Read::String,   R"("null")"},
    {R"("1-2")",                                "@regex:(",                  Read::List,     R"([])"},
    // Replacements: "##" after a step, and "@replace:" steps
    {R"({"t":"a  b   c"})",                     "$.t##\\s+##-",              Read::String,   R"("a-b-c")"},
    {R"({"t":"a  b   c"})",                     "$.t##\\s+##-###",           Read::String,   R"("a-b   c")"},
    {R"({"t":"a  b   c"})",                     "$.t##\\s+",                 Read::String,   R"("abc")"},
    {R"({"t":"a  b   c"})",                     "$.t##(a)\\s+(b)##$2$1",     Read::String,   R"("ba   c")"},
    {R"({"t":["x1","y2"]})",                    "$.t##\\d",                  Read::List,     R"(["x","y"])"},
    {R"("x1y2")",                               "@replace:\\d@@#",           Read::String,   R"("x#y#")"},
    {R"("x1y2")",                               "@replace:\\d@@#@@",         Read::String,   R"("x#y2")"},
    {R"("x1y2")",                               "@replace:\\d",              Read::String,   R"("xy")"},
    // Scripts
    {R"("abc")",                                "@js:return result.toUpperCase()",  Read::String,   R"("ABC")"},
    {R"({"a":[1,2]})",                          "$.a@js:return result.length",      Read::String,   R"("4")"},
    {R"({"a":[1,2]})",                          "$.a@js:return result.length",      Read::Elements, R"([2])"},
    {R"("x")",                                  "@js:return ['a ', '', null, 'b']", Read::String,   R"("a  b")"},
    {R"(["a"])",                                "@js:return typeof result",         Read::String,   R"("string")"},
    {R"([1,2])",                                "@js:return result",                Read::Elements, R"([1,2])"},
    {R"("")",                                   "@js:return result === null",       Read::String,   R"("true")"},
    {R"("x")",                                  "@js:return result && 'yes' || 'no'", Read::String, R"("yes")"},
    {R"({"a":"x"})",                            "$.a@JS:return result + '!'",       Read::String,   R"("x!")"},
    {R"("v")",                                  "@js:return result // a note",      Read::String,   R"("v")"},
    {R"("v")",                                  "@js:return '</script>\u2028' + result", Read::String, "\"</script>\u2028v\""},
    // "&&" joins, "||" takes the first that yields something, (a || b) && c
    {R"({"a":"x","b":"y","c":"z"})",            "$.a&&$.b",                  Read::String,   R"("x  y")"},
    {R"({"a":"x","b":"y","c":"z"})",            "$.a&&$.b",                  Read::List,     R"(["x","y"])"},
    {R"({"a":"x","b":"y","c":"z"})",            "$.none||$.b",               Read::String,   R"("y")"},
    {R"({"a":"x","b":"y","c":"z"})",            "$.none||$.b&&$.c",          Read::String,   R"("y  z")"},
    {R"({"a":"x","b":"y","c":"z"})",            "$.none||$.nothing",         Read::List,     R"([])"},
    {R"({"l":[1,2],"m":[3]})",                  "$.l&&$.m",                  Read::Elements, R"([1,2,3])"},
    // Templates
    {R"({"a":"x","b":["1","2"]})",              "{{$.a}} - {{$.b}}",         Read::List,     R"(["x - 1","x - 2"])"},
    {R"({"a":"x","b":["1","2"]})",              "{{$.a}} - {{$.b}}",         Read::String,   R"("x - 1  2")"},
    {R"({"a":"x"})",                            "{{$.none}}",                Read::List,     R"([""])"},
    // Chains of steps and empty results
    {R"("text")",                               "@json:$.x@json:$.y",        Read::String,   R"("")"},
    {R"("text")",                               "@json:$.x@json:$.y",        Read::List,     R"(["text"])"},
    {R"("text")",                               "@json:$.x@json:$.y",        Read::Elements, R"(["text"])"},
    {R"({"a":{"b":"v"}})",                      "$.a@json:$.none",           Read::Elements, R"([{"b":"v"}])"},
    {R"("x")",                                  "  \t ",                     Read::String,   R"("")"},
    {R"("x")",                                  "  \t ",                     Read::List,     R"([])"},
    {R"("x")",                                  "$.none@js:return 'ran'",    Read::String,   R"("")"},
    {R"("x")",                                  "$.none@js:return 'ran'",    Read::List,     R"(["ran"])"},
    {R"("")",                                   "@json:$.none@js:return 'ran'", Read::String, R"("")"},
    {R"("")",                                   "@json:$.none@js:return 'ran'", Read::List,   R"([])"},
    {R"([])",                                   "@js:return []@js:return result", Read::List, R"([])"},
    // CSS and XPath, by the companion library
    {R"("<ul><li>a</li><li>b</li></ul>")",      "li@text",                   Read::List,     R"(["a","b"])"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "li",                        Read::Elements, R"(["<li>a</li>","<li>b</li>"])"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "@css:li@text##a##A",        Read::String,   R"("A  b")"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "li@JS:return result.length", Read::Elements, R"([2])"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "li@js:return result",       Read::Elements, R"(["<li>a</li>","<li>b</li>"])"},
    {R"("<p>x</p>")",                           "@text",                     Read::String,   R"("x")"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "p@text||li@text",           Read::String,   R"("a  b")"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "//li/text()",               Read::List,     R"(["a","b"])"},
    {R"("<ul><li>a</li><li>b</li></ul>")",      "@xpath://li[2]/text()&&//li[1]/text()", Read::String, R"("b  a")"},
    // Served texts
    {R"("#EXTM3U\n#EXTINF")",                   "@server:#EXTM3U",           Read::String,   R"("{url: http://localhost:1/1.m3u8}")"},
    {R"("//cdn.test/x.mp4")",                   "@server:#EXTM3U",           Read::String,   R"("{url: https://cdn.test/x.mp4}")"},
    {R"("m")",                                  "@server:@@mp4@js:return result.url", Read::Elements, R"(["http://localhost:1/1.mp4"])"},
};
// clang-format on

const char* readName(Read read) {
    return read == Read::String ? "getString" : read == Read::List ? "getStringList" : "getElements";
}

}  // namespace

// Evaluates rules against one site and one script session. Each evaluation gets a new
// AnalyzerManager, which is given the addresses of both, so they must outlive it; as fixture
// members they last for the whole test.
class RuleLanguage : public ::testing::Test {
protected:
    // Brings the three kinds of answer to Json, so that the table, the long pages and the guide's
    // examples can all be compared in one way.
    Json evaluate(const Json& content, const QString& rule, Read read) {
        // Declared before the manager and so destroyed after it: the host stays installed until
        // the manager is gone.
        const HostInstall host;
        AnalyzerManager manager(content, &session, &site);
        switch (read) {
            case Read::String: return runTask(manager.getString(rule, QStringLiteral("test"))).toStdString();
            case Read::List: {
                // Starting from an array makes an empty answer [] and not null, which is what the
                // rows that find nothing expect.
                Json list = Json::array();
                for (const QString& text : runTask(manager.getStringList(rule, QStringLiteral("test"))))
                    list.push_back(text.toStdString());
                return list;
            }
            // Returned as it comes, with numbers and objects intact. An error in this call reaches
            // the caller as an exception and fails the test.
            case Read::Elements: return runTask(manager.getElements(rule));
        }
        // Not reached by any of the three Read values, since each case returns.
        return {};
    }

    // Runs once, before the first test of the suite, because the CSS and XPath rules need the
    // companion library.
    static void SetUpTestSuite() { ensureCompanion(); }

    // The session below is built from a testSite() of its own; the managers are given this one.
    SiteRule site = testSite();
    JsSession session{std::make_shared<KorviJsEngine>(testSite())};
};

TEST_F(RuleLanguage, EvaluatesEveryRow) {
    // The log is collected over the whole table and checked at the end, because a rule can fail
    // inside and still give the expected answer. The row whose expression is a lone "(" must also
    // stay silent: it gives [] and logs nothing.
    debugLog().clear();
    debugLog().open = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(readName(row.read)) + " " + row.rule + " on " + row.content);
        EXPECT_EQ(evaluate(Json::parse(row.content), QString::fromUtf8(row.rule), row.read), Json::parse(row.expected));
    }
    debugLog().open = false;
    // Each logged error becomes a failure of its own, so a row that swallowed one does not pass
    // unseen.
    for (const LogContent& entry : debugLog().errors) ADD_FAILURE() << entry.text.toStdString();
}

// A page long enough to be read beside the event loop gives what a short one gives, for every kind of step.
TEST_F(RuleLanguage, LongPagesReadAsShortOnesDo) {
    // Builds 20000 list items, from "/0" with text "n0" to "/19999" with text "n19999", so that
    // the count and the last link show whether anything was lost.
    std::string page = "<ul>";
    for (int i = 0; i < 20000; ++i)
        page += "<li class='c'><a href='/" + std::to_string(i) + "'>n" + std::to_string(i) + "</a></li>";
    page += "</ul>";
    // Keeps the test meaningful: if the limit for large input grew past this page, the rules below
    // would still pass but would be read as short ones.
    ASSERT_GE(qsizetype(page.size()), AnalyzerSelector::largeInput);
    // CSS, XPath and a regular expression must find the same 20000 links. The expression takes a
    // slash and digits followed by the quote that closes href; the slash in "</a>" has no digit
    // after it, so it does not match.
    for (const char* rule : {"li.c a@href", "//li/a/@href", ":/\\d+(?=')"}) {
        SCOPED_TRACE(rule);
        const Json found = evaluate(Json(page), QString::fromUtf8(rule), Read::List);
        ASSERT_EQ(found.size(), 20000u);
        // The last link in last place shows that the end of the page was read and that order was
        // kept.
        EXPECT_EQ(found.back(), "/19999");
    }
    std::string json = "{\"list\":[";
    // The first entry goes in without a comma and the others bring one before them, giving
    // {"list":[{"u":"/0"},{"u":"/1"} and so on.
    for (int i = 0; i < 20000; ++i) json += (i ? ",{\"u\":\"/" : "{\"u\":\"/") + std::to_string(i) + "\"}";
    json += "]}";
    // The content is a JSON string that holds JSON text, not a parsed document, so the evaluation
    // has to parse it before it can select.
    const Json found = evaluate(Json(json), u"$.list[*].u"_qs, Read::List);
    ASSERT_EQ(found.size(), 20000u);
    EXPECT_EQ(found.back(), "/19999");
    // Both halves of the "&&" read the same long text, and their answers are joined by two spaces.
    EXPECT_EQ(evaluate(Json(json), u"$.list[0].u&&$.list[1].u"_qs, Read::String), "/0  /1");
}

// The examples of the rule authors' guide, as it shows them.
TEST_F(RuleLanguage, TheGuidesExamplesHold) {
    // Reads the guide itself, so an example changed there is checked here with no copy to keep in
    // step.
    QFile file(QStringLiteral(KORVI_RULES_DOC));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    int examples = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines outside an example block are passed over. At an opening fence, the inner loop
        // takes over the same index.
        if (lines[i].trimmed() != u"```rule-example") continue;
        QString content, rule, read, expected;
        // Ends on the closing fence, or at the end of the text if there is none; the outer loop
        // then steps past that line.
        for (++i; i < lines.size() && lines[i].trimmed() != u"```"; ++i) {
            const QString& line = lines[i];
            // Splits at the first ": " alone, so a value may contain more of them. For "rule: $.a"
            // the colon is at 4, the key is "rule" and the value, from 6 on, is "$.a".
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            const QString key = line.left(colon);
            const QString value = line.mid(colon + 2);
            if (key == u"content")
                content = value;
            else if (key == u"rule")
                rule = value;
            else
                read = key, expected = value;
        }
        ++examples;
        SCOPED_TRACE(rule.toStdString());
        // The line that is neither content nor rule names the call in its key and gives the
        // expected answer as its value, as in getString: "x". A name other than the first two is
        // read as getElements.
        const Read how = read == u"getString" ? Read::String : read == u"getStringList" ? Read::List : Read::Elements;
        // Content and expected answer are JSON in the guide, while the rule is taken as written.
        EXPECT_EQ(evaluate(Json::parse(content.toStdString()), rule, how), Json::parse(expected.toStdString()));
    }
    // If the fences in the guide were renamed, no block would be found and the loop would pass
    // without checking anything.
    EXPECT_GE(examples, 20);
}

// getString answers with what it has and logs the error, getStringList answers with an empty list,
// and getElements throws. The cases below fix these three ways, the log entries, and the limits on
// matching and on the size of a selection.
TEST_F(RuleLanguage, FailuresAreLoggedAndReleaseTheirParsers) {
    // Managers are made in several places below, so the host is installed once, ahead of them all.
    const HostInstall host;
    debugLog().clear();
    debugLog().open = true;
    // Makes a new manager for each call and destroys it on return. The second argument of
    // getString, the rule's name, comes back in brackets at the head of the log entry.
    const auto string = [&](const char* content, const char* rule) {
        AnalyzerManager manager(Json::parse(content), &session, &site);
        return runTask(manager.getString(QString::fromUtf8(rule), QStringLiteral("searchRule.title")));
    };
    // The first step's result survives a failing second step.
    EXPECT_EQ(string(R"({"a":"x"})", "$.a@js:throw new Error('nope')"), QStringLiteral("x"));
    // The expression has one group, so "$2" refers to none. The replacement belongs to the same
    // step as "$.a", so the "x" found there is not kept and the answer is empty.
    EXPECT_EQ(string(R"({"a":"x"})", "$.a##(x)##$2"), QString());
    // The broken selector is a second step, so the "a" from the first one is still the answer.
    EXPECT_EQ(string(R"("<li>a</li>")", "li@text@css:li["), QStringLiteral("a"));
    // Here the first step itself is malformed, so there is no earlier result to fall back on.
    EXPECT_EQ(string(R"({"a":1})", "$.a[?"), QString());

    // An expression that backtracks without end stops with an error; the window never freezes.
    const int budget = EcmaRegex::stepBudget();
    // The budget is set through a static call and would reach later tests, so the old value is
    // saved above and put back after this one match.
    EcmaRegex::setStepBudget(20);
    // The run of "a" can be divided among the nested repeats in a number of ways that doubles with
    // each letter, and the closing "b" makes every one of them fail.
    EXPECT_EQ(string(R"("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab")", "@match:^(a+)+$"), QString());
    EcmaRegex::setStepBudget(budget);
    debugLog().open = false;

    // Five calls to string() failed above, each with one entry in call order, so index 0 is the
    // thrown Error and index 4 the expression that was stopped.
    ASSERT_EQ(debugLog().errors.size(), 5);
    EXPECT_TRUE(debugLog().errors[0].text.startsWith(QStringLiteral("[searchRule.title]Error: nope\n")));
    EXPECT_NE(debugLog().errors[0].text.indexOf(QStringLiteral("at ")), -1);  // with the stack
    EXPECT_TRUE(debugLog().errors[4].text.contains(QStringLiteral("正则表达式运行超时")));

    // getElements lets errors through.
    AnalyzerManager manager(Json::parse(R"("<li>a</li>")"), &session, &site);
    EXPECT_THROW(runTask(manager.getElements(QStringLiteral("li["))), std::runtime_error);
    AnalyzerManager list(Json::parse(R"({"a":"x"})"), &session, &site);
    // Unlike getString, which kept "x" when its second step threw, getStringList answers with
    // nothing. The script throws a bare number, so a value that is no Error object is handled as
    // well.
    EXPECT_TRUE(runTask(list.getStringList(QStringLiteral("$.a@js:throw 1"), QStringLiteral("l"))).isEmpty());

    // Nodes that hold each other outweigh their document: `$..*` over 300 levels above 1 MB would copy it 300 times.
    Json nested = std::string(1 << 20, 'x');
    // Each turn wraps the document in one more {"a": ...} and moves it there, so building 300
    // levels does not copy the long string 300 times.
    for (int level = 0; level < 300; ++level) nested = Json{{"a", std::move(nested)}};
    AnalyzerManager deep(nested, &session, &site);
    // Written as a try block, because the message is checked as well as the type.
    try {
        // The nodes below the root are 299 objects and the string, each holding the full 1 MiB, so
        // copying them all would take about 300 MiB, well past the bound of 128.
        runTask(deep.getElements(QStringLiteral("$..*")));
        ADD_FAILURE() << "a selection past its bound";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("选择的结果超过 128 MiB"), std::string::npos) << error.what();
    }
    // The same manager still works after the refusal: one node of a little over 1 MiB is within
    // the bound.
    EXPECT_EQ(runTask(deep.getElements(QStringLiteral("$.a.a"))).size(), 1u) << "one node of it is no flood";
}
