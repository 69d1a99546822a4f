// The rule editor's state: saving with its checks and the duplicate test, change tracking of field edits,
// the login cookie merged into the headers, and the discover pages edited in the working copy.
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/rule_form.h"

#include "rules_fixture.h"
#include "utils/clock.h"

#include <nlohmann/json.hpp>

namespace {

class RuleEditor : public RulePages {
protected:
    // Sets the host besides the id and the name, as the duplicate test compares name and host
    // together.
    static SiteRule named(const char* siteId, const char* name, const char* host) {
        SiteRule made = rule(siteId, name);
        made.host = QString::fromUtf8(host);
        return made;
    }
};

TEST_F(RuleEditor, SavingChecksLevelHostAndNameAndCountsOnlyAfterTheWrite) {
    // Without a rule to open, the controller starts a new one that already has a siteId. Later
    // saves keep that id and so write to the same record.
    EditSiteTabController editor(std::nullopt);
    EXPECT_TRUE(editor.canPop()) << "a new rule without changes leaves without asking";
    EXPECT_TRUE(editor.siteRule().siteId && !editor.siteRule().siteId->isEmpty());
    // applyTyped() gets a reference to the field inside the working copy, changes it there and
    // marks the rule as changed.
    editor.applyTyped(editor.siteRule().siteName, QStringLiteral("书站"));
    EXPECT_FALSE(editor.canPop());
    EXPECT_FALSE(runTask(editor.save()));
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("host不能为空")});
    EXPECT_FALSE(editor.canPop()) << "a refused save leaves the rule unsaved";
    EXPECT_TRUE(stored().empty());

    editor.applyTyped(editor.siteRule().host, QStringLiteral("https://book.org"));
    // The rows run one after another on the same editor. 100000 is the highest level allowed and
    // 100001 is refused, as is -1. Two rows save, yet the store holds one rule afterwards, with
    // the level of the last row, where "abc" became 0.
    const struct {
        const char* typed;
        bool saves;
    } levels[] = {{"100001", false}, {"-1", false}, {"100000", true}, {"abc", true}};
    for (const auto& row : levels) {
        toasts.messages.clear();
        editor.applyLevel(QString::fromUtf8(row.typed));
        EXPECT_EQ(runTask(editor.save()), row.saves) << row.typed;
        // value(0) gives an empty string when no message was shown, so a missing toast fails the
        // check without a crash.
        EXPECT_EQ(toasts.messages.value(0),
                  row.saves ? QStringLiteral("保存成功") : QStringLiteral("错误!优先级最大范围为100000,最小范围为0"))
            << row.typed;
    }
    EXPECT_TRUE(editor.canPop());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].siteId, editor.siteRule().siteId) << "the working copy keeps its siteId";
    EXPECT_EQ(stored()[0].level, 0) << "a level that is no number counts as 0";

    editor.applyTyped(editor.siteRule().siteName, QString());
    toasts.messages.clear();
    EXPECT_FALSE(runTask(editor.save()));
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("siteName不能为空")});
}

TEST_F(RuleEditor, ARuleMayShareItsNameOrItsHostButNotBoth) {
    // The two stored rules share a name but not a host, which is allowed. The third has the name
    // of both and the host of "b", so it collides with "b".
    put({named("a", "同名", "https://one.org"), named("b", "同名", "https://two.org")});
    SiteRule third = named("c", "同名", "https://two.org");
    EditSiteTabController editor(third);
    // Marks the rule as changed first, since a rule opened without edits may be left freely and
    // the check after the refusal would then prove nothing.
    editor.markChanged();
    EXPECT_FALSE(runTask(editor.save()));
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("失败!此站点已存在")});
    EXPECT_FALSE(editor.canPop());

    // The stored rule's own earlier version does not count; a new name replaces the stored record.
    EditSiteTabController again(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("b")))->copyWith());
    again.applyTyped(again.siteRule().siteName, QStringLiteral("改名"));
    // Fixes the clock for the rest of this test. It counts microseconds while modifiedTime holds
    // milliseconds, so the stored value is this number divided by 1000.
    const Clock::Override clock([] { return std::int64_t(1'800'000'000'000'000); });
    EXPECT_TRUE(runTask(again.save()));
    const auto saved = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("b")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->siteName, QStringLiteral("改名"));
    EXPECT_EQ(saved->modifiedTime, 1'800'000'000'000);
    // The siteId decides which record is written, so the renamed rule replaces "b" and no third
    // one appears.
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(RuleEditor, AFailedWriteIsShownAndTheRuleStaysUnsaved) {
    EditSiteTabController editor(named("x", "站", "https://x.org"));
    editor.markChanged();
    // With the database gone the checks before the write still pass and the write itself fails,
    // which is the case wanted here.
    DataBaseUtils::setDatabase(nullptr);
    EXPECT_FALSE(runTask(editor.save()));
    ASSERT_EQ(toasts.messages.size(), 1);
    // Only the start of the message is fixed; the reason for the failure follows it.
    EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("保存失败!"))) << toasts.messages[0].toStdString();
    EXPECT_FALSE(editor.canPop());
}

TEST_F(RuleEditor, FieldEditsMarkTheRuleChangedOnlyWhenTheyChangeSomething) {
    SiteRule opened = named("x", "站", "https://x.org");
    EditSiteTabController editor(opened);
    EXPECT_TRUE(editor.canPop()) << "the sections the forms add count as no change";
    ASSERT_TRUE(editor.siteRule().contentRule);
    EXPECT_EQ(editor.siteRule().contentRule->preLoad, true);
    // Picks the row by position and confirms its key at once, so a reordered form fails here and
    // not in the edits that follow.
    const RuleForm::Row& list = RuleForm::rows(1)[2];
    ASSERT_EQ(list.key, QStringLiteral("list"));
    // The row gives access to an optional field of the working copy. std::nullopt stands for an
    // editor that was left without a result, while an empty string is a result. On a field that is
    // unset, neither counts as a change.
    editor.applyEdited(*list.text(editor.siteRule()), std::nullopt);
    EXPECT_FALSE(editor.siteRule().searchRule->list) << "a field editor that returns nothing leaves the field";
    editor.applyEdited(*list.text(editor.siteRule()), QString());
    EXPECT_TRUE(editor.canPop()) << "nothing returned, or the same empty text, changes nothing";
    editor.applyFlag(editor.siteRule().enable, true);
    EXPECT_TRUE(editor.canPop());
    editor.applyEdited(*list.text(editor.siteRule()), QStringLiteral("div.book"));
    EXPECT_FALSE(editor.canPop());
    EXPECT_EQ(editor.siteRule().searchRule->list, QStringLiteral("div.book"));

    // Hexadecimal, surrounding spaces and a sign are accepted, and text that is no single number
    // gives 0. "-3" is passed on as -3, because the range is checked by save() and not here.
    const struct {
        const char* typed;
        std::int64_t level;
    } levels[] = {{"0x10", 16}, {" 12 ", 12}, {"-3", -3}, {"1 2", 0}, {"+7", 7}, {"", 0}};
    for (const auto& row : levels)
        EXPECT_EQ(EditSiteTabController::parseLevel(QString::fromUtf8(row.typed)), row.level);
}

TEST_F(RuleEditor, TheLoginCookieJoinsTheHeadersAndMarksTheRuleChanged) {
    // The results are compared as text, so the order of keys counts: a new Cookie goes after
    // Referer, and an old one is replaced in its place before UA. Names are matched by case, so
    // "cookie" stays beside the new "Cookie". Headers that are not JSON, or that hold a value
    // other than a string, are refused.
    const struct {
        const char* headers;
        const char* merged;  // none: refused
    } cases[] = {
        {nullptr, R"({"Cookie":"a=1;b=2"})"},
        {R"({"Referer":"x"})", R"({"Referer":"x","Cookie":"a=1;b=2"})"},
        {R"({"Cookie":"old","UA":"u"})", R"({"Cookie":"a=1;b=2","UA":"u"})"},
        {R"({"cookie":"low"})", R"({"cookie":"low","Cookie":"a=1;b=2"})"},
        {"not json", nullptr},
        {R"({"n":1})", nullptr},
    };
    for (const auto& row : cases) {
        SiteRule opened = named("x", "站", "https://x.org");
        // A null entry leaves the headers unset, which must work like an empty set of headers.
        if (row.headers) opened.httpHeaders = QString::fromUtf8(row.headers);
        EditSiteTabController editor(opened);
        toasts.messages.clear();
        EXPECT_EQ(editor.mergeLoginCookie(QStringLiteral("a=1;b=2")), row.merged != nullptr) << row.headers;
        if (row.merged) {
            EXPECT_EQ(editor.siteRule().httpHeaders, QString::fromUtf8(row.merged));
            EXPECT_FALSE(editor.canPop());
        } else {
            // A refused merge changes neither the headers nor the changed mark, so the user can
            // leave without a question.
            EXPECT_EQ(editor.siteRule().httpHeaders, opened.httpHeaders);
            EXPECT_TRUE(editor.canPop());
            EXPECT_EQ(toasts.messages.size(), 1) << "a failed merge is shown";
        }
    }
}

// A page without a name appears as ∅, which tells an unset name from an empty one. The discover
// rules must be set, as they are dereferenced unchecked.
QStringList pageNames(const EditSiteTabController& editor) {
    QStringList names;
    for (const DiscoverRule& page : *editor.siteRule().discoverRules) names << page.name.value_or(QStringLiteral("∅"));
    return names;
}

TEST_F(RuleEditor, DiscoverPagesAreAddedCopiedDeletedAndMovedAsChanges) {
    EditSiteTabController editor(named("x", "站", "https://x.org"));
    for (const char* name : {"甲", "乙", "丙"}) editor.addDiscoverPage(QString::fromUtf8(name));
    EXPECT_FALSE(editor.canPop()) << "adding a page is a change";
    (*editor.siteRule().discoverRules)[1].searchRule->list = QStringLiteral("乙的列表");
    // The copy of the page at position 1 goes to the end of the list, where it gets index 3.
    editor.copyDiscoverPage(1, QStringLiteral("乙副本"));
    // Refers to the list inside the working copy, so it shows the later deletions and additions as
    // well.
    auto& pages = *editor.siteRule().discoverRules;
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[3].index, 3);
    // Edits the copy and then reads the source page, which would show the new text if the two
    // shared their search rule.
    pages[3].searchRule->list = QStringLiteral("改了副本");
    EXPECT_EQ(pages[1].searchRule->list, QStringLiteral("乙的列表")) << "the copy is edited on its own";

    editor.deleteDiscover(0);
    EXPECT_EQ(pageNames(editor), (QStringList{u"乙"_qs, u"丙"_qs, u"乙副本"_qs}));
    EXPECT_EQ(pages[0].index, 1) << "nothing is renumbered";
    editor.addDiscoverPage(QString());
    // A new page takes the number of pages present as its index. Three were left after the
    // deletion, so it gets 3.
    EXPECT_EQ(pages.back().index, 3);
    // Takes the page at position 2 out and inserts it at position 0; the others move back by one.
    editor.moveDiscover(2, 0);
    EXPECT_EQ(pageNames(editor), (QStringList{u"乙副本"_qs, u"乙"_qs, u"丙"_qs, QString()}));

    // Each of the four marks a saved rule changed again.
    const auto afterSave = [&](const std::function<void()>& edit) {
        // Saving first sets canPop() to true again, so that the mark seen after edit() can come
        // from that edit alone.
        EXPECT_TRUE(runTask(editor.save()));
        EXPECT_TRUE(editor.canPop());
        edit();
        EXPECT_FALSE(editor.canPop());
    };
    afterSave([&] { editor.addDiscoverPage(QStringLiteral("丁")); });
    afterSave([&] { editor.copyDiscoverPage(0, QStringLiteral("戊")); });
    afterSave([&] { editor.deleteDiscover(0); });
    afterSave([&] { editor.moveDiscover(0, 1); });
    const auto saved = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("x")));
    ASSERT_TRUE(saved && saved->discoverRules);
    // The four pages became six by the addition and the copy, and five by the deletion. The last
    // save ran just before the move, so the stored rule has the pages in their order before it.
    EXPECT_EQ(saved->discoverRules->size(), 5u);
}

TEST_F(RuleEditor, EveryFormRowReachesAFieldOfTheWorkingCopy) {
    EditSiteTabController editor(named("x", "站", "https://x.org"));
    for (int tab = 0; tab < EditSiteTabController::tabCount; ++tab) {
        for (const RuleForm::Row& row : RuleForm::rows(tab)) {
            if (row.kind == RuleForm::Kind::Field) {
                // Resets the mark for each row, so every field has to set it by itself. Two rows
                // that led to the same field would be noticed: the second edit would change
                // nothing and canPop() would stay true.
                editor.setCanPop(true);
                editor.applyEdited(*row.text(editor.siteRule()), QStringLiteral("新值"));
                EXPECT_FALSE(editor.canPop()) << row.label.toStdString();
                EXPECT_EQ(*row.text(editor.siteRule()), QStringLiteral("新值")) << row.label.toStdString();
            }
        }
    }
    // The loop has filled in the password field along with the rest, so the rule is now written in
    // its encrypted form. The password is cleared below to get the plain keys back.
    EXPECT_EQ(editor.siteRule().toJson().value("encrypt", 0), 1) << "a password locks the rule";
    editor.siteRule().passWord.reset();
    const Json json = editor.siteRule().toJson();
    // The loop shows that each row reaches some field. These lines check, for one key in each of
    // five sections, that the text comes out under the right name.
    EXPECT_EQ(json.at("contentRule").at("moreKeys"), "新值");
    EXPECT_EQ(json.at("recommendRule").at("nextUrl"), "新值");
    EXPECT_EQ(json.at("detailRule").at("url"), "新值");
    EXPECT_EQ(json.at("chapterRule").at("roadName"), "新值");
    EXPECT_EQ(json.at("searchRule").at("moreKeys"), "新值");
}

}  // namespace
