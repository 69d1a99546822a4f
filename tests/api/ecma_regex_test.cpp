#include "api/ecma_regex.h"

#include <gtest/gtest.h>

TEST(EcmaRegex, MatchesOnUtf16WithClassesThatQtRefuses) {
    const EcmaRegex han(QStringLiteral("[\\u4e00-\\u9fa5]+"));
    const QString text = QStringLiteral("第12章 风起");
    const auto matches = han.findAll(text);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].group(text, 0), u"第");
    EXPECT_EQ(matches[2].group(text, 0), u"风起");
    // \s covers U+3000 in ECMAScript.
    EXPECT_EQ(EcmaRegex(QStringLiteral("\\s+")).replace(QStringLiteral("a\u3000\u3000b"), QStringLiteral("-"), true),
              QStringLiteral("a-b"));
}

TEST(EcmaRegex, GroupsAndReplacements) {
    const EcmaRegex pair(QStringLiteral("(\\d+)-(\\d+)|(x)"));
    EXPECT_EQ(pair.groupCount(), 3);
    EXPECT_EQ(pair.replace(QStringLiteral("1-2 3-4"), QStringLiteral("$2:$1"), true), QStringLiteral("2:1 4:3"));
    EXPECT_EQ(pair.replace(QStringLiteral("1-2 3-4"), QStringLiteral("#"), false), QStringLiteral("# 3-4"));
    EXPECT_EQ(pair.replace(QStringLiteral("1-2"), QStringLiteral("$ and $$"), true), QStringLiteral("$ and $$"));
    EXPECT_THROW(pair.replace(QStringLiteral("1-2"), QStringLiteral("$3"), true), RegexError);  // took no part
    EXPECT_THROW(pair.replace(QStringLiteral("1-2"), QStringLiteral("$9"), true), RegexError);  // no such group
    // Empty matches move on by one unit.
    EXPECT_EQ(EcmaRegex(QStringLiteral("x*")).replace(QStringLiteral("ab"), QStringLiteral("-"), true),
              QStringLiteral("-a-b-"));
}

TEST(EcmaRegex, RefusesBadPatternsAndStopsRunawayBacktracking) {
    EXPECT_THROW(EcmaRegex(QStringLiteral("(a")), RegexError);
    const EcmaRegex runaway(QStringLiteral("^(a+)+$"));
    const QString text = QString(40, u'a') + u'b';
    const int before = EcmaRegex::stepBudget();
    EcmaRegex::setStepBudget(50);
    EXPECT_THROW(runaway.find(text), RegexError);
    // Matches that each backtrack within the budget fail together, however many there are; a long text of
    // quick matches passes, as its room grows with its length.
    const EcmaRegex slow(QStringLiteral("(x+x+)+yz|x+y"));
    QString items;
    for (int i = 0; i < 400; ++i) items += QString(18, u'x') + u'y';
    ASSERT_TRUE(slow.find(items).has_value());
    EXPECT_THROW(slow.findAll(items), RegexError);
    QString list;
    for (int i = 0; i < 200000; ++i) list += u"<li>item</li>"_qs;
    EXPECT_EQ(EcmaRegex(u"<li>(.*?)</li>"_qs).findAll(list).size(), 200000u);
    EcmaRegex::setStepBudget(before);
    EXPECT_TRUE(runaway.find(QStringLiteral("aaaa")).has_value());
}
