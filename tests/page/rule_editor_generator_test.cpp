// The quick category generator: links turned into filter lines, regular expressions, the replace in its own
// script engine, the filters' moreKeys and request rule, and what it remembers between openings.
#include "page/rule_editor/quick_generate_controller.h"
#include "page/rule_editor/quick_generate_group.h"

#include "support/run_task.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

TEST(QuickCategories, LinksAndOptionsBecomeFilterLines) {
    // Each link or option gives one line of the form title::value. The value comes from href or
    // from the option's value, in single or double quotes. Inner tags are removed from the title,
    // and spaces around both parts are trimmed.
    const struct {
        const char* html;
        const char* lines;
    } cases[] = {
        {"<a href='/list/1'>动作</a>\n<option value='2'>喜剧</option>", "动作::/list/1\n喜剧::2"},
        {"<a href='/x'><span>动作</span></a>", "动作::/x"},
        {"<a class=\"c\" href=\" /y \"> 爱情 </a>", "爱情::/y"},
        {"<div><a href=\"/z\"><div>科幻</div></a></div>", "科幻::/z"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(QuickGenerateController::convertLinks(QString::fromUtf8(row.html)), QString::fromUtf8(row.lines))
            << row.html;
    EXPECT_THROW(QuickGenerateController::convertLinks(QStringLiteral("没有链接")), std::runtime_error);
}

TEST(QuickCategories, ConvertFoldsTextWithoutLinksAndTheSourceComesBack) {
    ToastSpy toasts;
    QuickGenerateController tool(nullptr);
    // Without links, convert() turns line breaks into the two characters \n, and a second call
    // turns them back. Text with neither links nor breaks has nothing to convert and brings up the
    // message below.
    tool.setData(QStringLiteral("甲\n乙"));
    tool.convert();
    EXPECT_EQ(tool.data(), QStringLiteral("甲\\n乙"));
    tool.convert();
    EXPECT_EQ(tool.data(), QStringLiteral("甲\n乙"));
    tool.setData(QStringLiteral("无"));
    tool.convert();
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("匹配为空")});
    // The source is kept from the first conversion on. Setting other text in between does not
    // replace it, so 无 is not what comes back.
    tool.restoreSource();
    EXPECT_EQ(tool.data(), QStringLiteral("甲\n乙")) << "the text as it was at the first conversion";
    // Clearing drops the remembered source as well, so restoring afterwards gives nothing.
    tool.clearData();
    tool.restoreSource();
    EXPECT_EQ(tool.data(), QString());
}

TEST(QuickCategories, MatchesAndSubMatchesOfAnExpression) {
    QuickGenerateController tool(nullptr);
    tool.setData(QStringLiteral("1 2x"));
    tool.setRegExp(QStringLiteral("(\\d)(x)?"));
    EXPECT_EQ(tool.matchResult(), QStringLiteral("1\n2x"));
    // There is one line per match, with its groups separated by tabs. In the match "1" the
    // optional second group took no part and appears as null.
    EXPECT_EQ(tool.subMatchResult(), QStringLiteral("$1：1\t$2：null\n$1：2\t$2：x"));
    tool.setRegExp(QStringLiteral("(\\d"));  // half typed: the results stay
    EXPECT_EQ(tool.matchResult(), QStringLiteral("1\n2x"));

    tool.setData(QStringLiteral("a1b2"));
    tool.setRegExp(QStringLiteral("[a-z]"));
    tool.group();
    // Each match begins a block that opens with a line break, here "\na1" and "\nb2", and the
    // blocks are joined by one more break. This leaves a blank line between the groups.
    EXPECT_EQ(tool.data(), QStringLiteral("\na1\n\nb2"));
}

TEST(QuickCategories, TheReplacementKeepsItsEscapesAndGroupsAndCannotBreakOutOfTheScript) {
    EXPECT_EQ(QuickGenerateController::unescapeReplacement(QStringLiteral(R"(a\nb\tc\\d\'e\u4e2d\x41$1)")),
              QStringLiteral("a\nb\tc\\d'e中A$1"));
    ToastSpy toasts;
    QuickGenerateController tool(nullptr);
    // Every match is replaced: "k1 k2" turns into "[1]", a tab, the old space, "[2]" and a tab.
    // The third row holds quotes and a statement that would end a string in the script; they must
    // arrive as plain text.
    const struct {
        const char* data;
        const char* regExp;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a-b-c", "-", "\\n", "a\nb\nc"},
        {"k1 k2", "k(\\d)", "[$1]\\t", "[1]\t [2]\t"},
        {"x", "x", "');throw 1;('", "');throw 1;('"},
        {"say 'hi'", "'", "\"", "say \"hi\""},
    };
    for (const auto& row : cases) {
        tool.setData(QString::fromUtf8(row.data));
        tool.setRegExp(QString::fromUtf8(row.regExp));
        tool.setReplacement(QString::fromUtf8(row.replacement));
        runTask(tool.replace());
        EXPECT_EQ(tool.data(), QString::fromUtf8(row.result)) << row.replacement;
    }
    // Shows that the rows went through without an error message, before the failing case adds one.
    EXPECT_TRUE(toasts.messages.isEmpty());
    tool.setData(QStringLiteral("abc"));
    tool.setRegExp(QStringLiteral("("));
    runTask(tool.replace());
    ASSERT_EQ(toasts.messages.size(), 1) << "a failed replace is shown";
    EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("错误:")));
    EXPECT_EQ(tool.data(), QStringLiteral("abc"));

    // The first three escapes are the UTF-8 bytes of 中, the last one is a space. In the second
    // text the third byte is missing, so decoding fails.
    tool.setData(QStringLiteral("%E4%B8%AD%20"));
    runTask(tool.uriDecode());
    EXPECT_EQ(tool.data(), QStringLiteral("中 "));
    tool.setData(QStringLiteral("%E4%B8"));
    runTask(tool.uriDecode());
    EXPECT_EQ(tool.data(), QStringLiteral("%E4%B8")) << "a malformed escape leaves the text";
}

TEST(QuickCategories, FiltersBecomeMoreKeysAndARequestRule) {
    ToastSpy toasts;
    QuickGenerateController tool(nullptr);
    // The first line of a block is the key, each following line an item as title::value, and a
    // blank line separates blocks. An item may have an empty value, and Windows line breaks are
    // reduced to \n in the result.
    tool.setData(QStringLiteral("type\r\n全部::\n动作::1"));
    tool.generateMoreKeys();
    EXPECT_EQ(tool.moreKeys(), QStringLiteral(R"({"requestFilters":"type\n全部::\n动作::1"})"));
    // The same text now comes out as structured items. In the plain form above it stays one
    // string.
    tool.setJson(true);
    tool.generateMoreKeys();
    EXPECT_EQ(tool.moreKeys(), QStringLiteral(R"({"requestFilters":[{"items":[{"title":"全部","value":""},)"
                                              R"({"title":"动作","value":"1"}],"key":"type","value":""}]})"));

    tool.setData(QStringLiteral("type\n动作::1\n\narea\n美国::us"));
    tool.generateRequestCode();
    // The keys of the blocks become the names taken from params.filters, in the order of the text.
    // filterKeys() returns the same names.
    EXPECT_EQ(tool.requestCode(),
              QStringLiteral("@js:\nlet {type,area} = params.filters;\nlet url = `/`;\nreturn {'url': url};\n"));
    EXPECT_EQ(tool.filterKeys(), (QStringList{u"type"_qs, u"area"_qs}));

    EXPECT_TRUE(toasts.messages.isEmpty());
    const QString before = tool.moreKeys();
    // In the second text the last line has no "::". One such line fails the whole generation, even
    // though the block for type is in order.
    for (const char* text : {"", "type\n动作::1\n\narea\n美国"}) {
        tool.setData(QString::fromUtf8(text));
        tool.generateMoreKeys();
        tool.generateRequestCode();
        EXPECT_EQ(tool.moreKeys(), before) << "text without filters changes nothing: " << text;
    }
    // Two texts times two generators, each with a message of its own.
    EXPECT_EQ(toasts.messages.size(), 4) << "a failed generation is shown";
    EXPECT_TRUE(toasts.messages.value(0).startsWith(QStringLiteral("生成失败!")));
    tool.clearMoreKeys();
    EXPECT_TRUE(tool.filterKeys().isEmpty());
}

TEST(QuickCategories, TheDialogRemembersItsInputsThePageNothing) {
    // Declared outside the inner block, so it outlives the first dialog and carries the inputs to
    // the second.
    GeneratGroupData data;
    {
        QuickGenerateView view(&data);
        view.dataField()->setPlainText(QStringLiteral("type\n动作::1"));
        view.regExpField()->setPlainText(QStringLiteral("动作"));
        view.controller()->generateRequestCode();
        view.controller()->setJson(true);
    }
    EXPECT_EQ(data.inputHtml, QStringLiteral("type\n动作::1"));
    QuickGenerateView again(&data);
    EXPECT_EQ(again.dataField()->toPlainText(), QStringLiteral("type\n动作::1"));
    EXPECT_EQ(again.regExpField()->toPlainText(), QStringLiteral("动作"));
    EXPECT_TRUE(again.requestField()->toPlainText().startsWith(QStringLiteral("@js:")));
    EXPECT_EQ(again.controller()->filterKeys(), QStringList{QStringLiteral("type")});
    // The request rule and its keys are restored, but the JSON switch starts off again although
    // the first dialog had it on.
    EXPECT_FALSE(again.controller()->json());
    EXPECT_TRUE(again.controller()->matchResult().isEmpty()) << "results are not restored";

    QuickGenerateGroup page;
    EXPECT_TRUE(page.view()->dataField()->toPlainText().isEmpty());

    // A key button inserts at the cursor only once the request rule had the focus.
    again.replaceSmart(QStringLiteral("type"));
    // The request field has not had the focus yet, so the insertion must leave the restored rule
    // as it was.
    EXPECT_EQ(again.requestField()->toPlainText(), data.requestCode.value_or(QString()));

    // A click on "页码" inserts, and the focus goes back to the rule, so that typing goes on there.
    again.show();
    // Qt reports a widget as focused only inside the active window, so the focus checks below
    // depend on this.
    QApplication::setActiveWindow(&again);
    again.requestField()->setFocus(Qt::MouseFocusReason);
    // The button inserts at the cursor; at the end of the text the result can be checked as a
    // suffix.
    again.requestField()->moveCursor(QTextCursor::End);
    QPushButton* pageIndex = nullptr;
    for (auto* button : again.findChildren<QPushButton*>())
        if (button->text() == u"页码") pageIndex = button;
    ASSERT_TRUE(pageIndex);
    QTest::mouseClick(pageIndex, Qt::LeftButton);
    EXPECT_TRUE(again.requestField()->hasFocus());
    // The keys go to whichever widget has the focus and not directly to the rule field. The text
    // arrives there only if the click gave the focus back.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("&x"));
    EXPECT_TRUE(again.requestField()->toPlainText().endsWith(QStringLiteral("${params.pageIndex}&x")));
}

}  // namespace
