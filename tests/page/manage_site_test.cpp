/*
 * Runs a ManageSiteController against a rule store and checks what it lists, marks, writes and
 * reports. Tests on RuleList start from seven stored rules that init has loaded; the import test
 * needs none and uses RulePages directly. Actions go through the controller, and results are read
 * back from its shown rules, from the store, or from the recorded toasts. Some actions return a
 * task that runTask finishes, while others only start a write, so a later store write has to
 * complete before the result is checked.
 */
#include "page/rules/manage_site_controller.h"

#include "database/store_fixture.h"
#include "exchange/rule_file.h"
#include "exchange/rule_share.h"
#include "platform/launcher.h"
#include "rules_fixture.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

namespace {

// A rule without a name yields an empty string instead of being skipped, so positions in the
// result match positions in the rules.
QStringList names(const std::vector<SiteRule>& rules) {
    QStringList out;
    for (const SiteRule& rule : rules) out << rule.siteName.value_or(QString());
    return out;
}

QStringList shown(const ManageSiteController& controller) { return names(controller.shownRules()); }

QStringList list(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts) out << QString::fromUtf8(text);
    return out;
}

// Seven rules that differ in pin time, level, age, type and enabled state, so that each sorting
// step decides at least one neighbouring pair. The two rules called 早 and 晚 differ only in age: 10
// comes before 20.
class RuleList : public RulePages {
protected:
    RuleList() {
        put({make({.name = "Abc书", .level = 1, .createTime = 30}), make({.name = "停用", .enable = false, .level = 9}),
             make({.name = "漫画站", .siteType = SiteType::comic, .topTime = 5}),
             make({.name = "新置顶", .siteType = SiteType::video, .topTime = 8}),
             make({.name = "高级", .siteType = SiteType::audio, .level = 5}), make({.name = "早", .createTime = 10}),
             make({.name = "晚", .createTime = 20})});
        // The controller member already exists when this body runs, but it loads here, after put,
        // so the seven rules are in its first list.
        controller.init();
    }
    ManageSiteController controller;
};

}  // namespace

TEST_F(RuleList, EnabledRulesComeFirstPinnedThenByLevelThenByAge) {
    EXPECT_FALSE(controller.isLoading());
    EXPECT_EQ(controller.filter(), SiteManageType::enable);
    EXPECT_EQ(shown(controller), list({"新置顶", "漫画站", "高级", "Abc书", "早", "晚"}));
    // Under "all" the disabled rule is placed by its level like the others: 9 puts it after the
    // two pinned rules and before level 5.
    const struct {
        SiteManageType type;
        QStringList names;
    } cases[] = {
        {SiteManageType::all, list({"新置顶", "漫画站", "停用", "高级", "Abc书", "早", "晚"})},
        {SiteManageType::manga, list({"漫画站"})},
        {SiteManageType::audio, list({"高级"})},
        {SiteManageType::video, list({"新置顶"})},
        {SiteManageType::rss, {}},
        {SiteManageType::novel, list({"Abc书", "早", "晚"})},  // never a disabled one
        {SiteManageType::disable, list({"停用"})},
    };
    for (const auto& c : cases) {
        controller.select(c.type);
        EXPECT_EQ(shown(controller), c.names) << toString(c.type).toStdString();
    }
    EXPECT_EQ(siteManageTypeLabel(SiteManageType::novel), QStringLiteral("文字"));
}

TEST_F(RuleList, SearchIsCaseSensitiveAndBlankListsEverything) {
    controller.getRulesByName(QStringLiteral("abc"));
    EXPECT_TRUE(shown(controller).isEmpty());
    controller.getRulesByName(QStringLiteral("Abc"));
    EXPECT_EQ(shown(controller), list({"Abc书"}));
    controller.getRulesByName(QStringLiteral("早.org"));  // the host
    EXPECT_EQ(shown(controller), list({"早"}));
    // Spaces count as no search text, but the enabled filter still applies: six of the seven
    // rules.
    controller.getRulesByName(QStringLiteral("   "));
    EXPECT_EQ(shown(controller).size(), 6);
}

TEST_F(RuleList, TheListFollowsTheStoreAndEveryChangeEmptiesTheSelection) {
    controller.setSelectMode(true);
    controller.selectInvert();  // right after entering select mode: every shown rule
    ASSERT_TRUE(controller.markedRules());
    EXPECT_EQ(names(*controller.markedRules()), shown(controller));

    controller.setEnabled(controller.shownRules().front(), false);  // stored without waiting
    // This write is waited for. The unawaited one above was asked for first, so both changes are
    // expected in the list afterwards.
    runTask(SiteRuleManage::update(make({.name = "别处导入"})));
    EXPECT_TRUE(shown(controller).contains(QStringLiteral("别处导入")));
    EXPECT_FALSE(shown(controller).contains(QStringLiteral("新置顶")));
    EXPECT_FALSE(controller.markedRules()) << "a store change empties the selection";

    // Marks are kept in the order they were made, not in list order: second row first, then the
    // first row.
    controller.toogleSelect(controller.shownRules()[1]);
    controller.toogleSelect(controller.shownRules()[0]);
    EXPECT_EQ(names(*controller.markedRules()), (QStringList{shown(controller)[1], shown(controller)[0]}));
    controller.toogleSelect(controller.shownRules()[1]);
    controller.toogleSelect(controller.shownRules()[0]);
    // An absent selection and an empty one are different states: unmarking the last rule leaves an
    // empty list, and only leaving select mode removes the selection.
    ASSERT_TRUE(controller.markedRules()) << "entries that are false still count as a selection";
    EXPECT_TRUE(controller.markedRules()->empty());
    controller.setSelectMode(false);
    EXPECT_FALSE(controller.markedRules());
}

TEST_F(RuleList, PinsAndSwitchesAreStored) {
    const SiteRule old = controller.shownRules().back();
    // The clock counts microseconds and pin times are milliseconds, so 77'000'000 is stored as
    // 77'000, well above the fixture's highest pin of 8.
    const Clock::Override clock([] { return std::int64_t(77'000'000); });
    controller.toggleTop(old);
    // toggleTop returns nothing to wait on. An empty write queued behind it finishes only once the
    // pin has been stored.
    runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
    EXPECT_EQ(shown(controller).front(), old.siteName) << "pinned now, so first";
    EXPECT_EQ(controller.shownRules().front().topTime, 77'000);
    // Takes the rule from the list again, because the copy in old still has the pin time from
    // before the first toggle.
    controller.toggleTop(controller.shownRules().front());
    runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
    EXPECT_EQ(shown(controller).back(), old.siteName);
}

TEST_F(RuleList, SelectedRulesAreDeletedAndAFailureIsReported) {
    // With no selection, a request to delete only shows a message; it is the first of the toasts
    // counted further down.
    runTask(controller.deleteSelect());
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("请选择删除项目")});
    controller.setSelectMode(true);
    // Rows 0 and 2 are 新置顶 and 高级, which leaves four rules. A successful delete adds no toast.
    controller.toogleSelect(controller.shownRules()[0]);
    controller.toogleSelect(controller.shownRules()[2]);
    runTask(controller.deleteSelect());
    EXPECT_EQ(shown(controller), list({"漫画站", "Abc书", "早", "晚"}));
    EXPECT_FALSE(controller.markedRules());
    EXPECT_TRUE(controller.selectMode());

    // From here on writes to the rule table fail, so the four remaining rules must still be listed
    // after both delete attempts.
    breakWrites("SiteRule");
    controller.selectAll();
    runTask(controller.deleteSelect());
    ASSERT_EQ(toasts.messages.size(), 2);
    EXPECT_TRUE(toasts.messages[1].startsWith(QStringLiteral("错误!"))) << toasts.messages[1].toStdString();
    EXPECT_EQ(shown(controller).size(), 4);
    runTask(controller.deleteRule(controller.shownRules()[0]));
    EXPECT_EQ(toasts.messages.size(), 3) << "a single delete that fails is reported too";
}

TEST_F(RuleList, DuplicatesInOneMillisecondShareTheirNameNotTheirId) {
    // Held still so both copies get the same time: 1'700'000'123'456'000 µs is 1'700'000'123'456
    // ms, and its last three digits make the name suffix 456.
    const Clock::Override clock([] { return std::int64_t(1'700'000'123'456'000); });
    const SiteRule original = controller.shownRules().front();
    runTask(controller.copyRule(original));
    runTask(controller.copyRule(original));
    std::vector<SiteRule> copies;
    for (const SiteRule& rule : stored())
        if (rule.siteName == original.siteName.value() + QStringLiteral("-副本456")) copies.push_back(rule);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0].siteId, copies[1].siteId);
    EXPECT_EQ(copies[0].topTime, original.topTime) << "the pin is copied with the rest";
    EXPECT_EQ(copies[0].createTime, 1'700'000'123'456);
}

TEST_F(RuleList, SharingWritesTheMarkedOrShownRulesAndOpensTheFolder) {
    QList<QUrl> opened;
    const Launcher::Override launcher([&](const QUrl& url) {
        opened << url;
        return true;
    });
    controller.select(SiteManageType::manga);
    // Nothing is marked, so the shown rules are shared. The manga filter shows just one, and the
    // file carries its name.
    const auto path = runTask(controller.share(controller.markedRules(), false));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QDir(RuleShare::folder()).filePath(QStringLiteral("漫画站.kvz")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(RuleShare::folder())});

    controller.select(SiteManageType::all);
    controller.setSelectMode(true);
    // Starts a selection with no rule in it. Unlike an absent selection, this must not fall back
    // to the seven shown rules.
    controller.initSelect();
    toasts.messages.clear();
    // Takes over from the recording launcher above and reports failure, so the path has to reach
    // the user as a toast.
    const Launcher::Override noFileManager([](const QUrl&) { return false; });
    const auto none = runTask(controller.share(controller.markedRules(), true));
    ASSERT_TRUE(none);
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("分享文件在: ") + *none}) << "no file manager opened";
    QFile file(*none);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(RuleFile::formOf(QByteArrayView(bytes)), RuleFile::Form::Magic);
    EXPECT_TRUE(RuleFile::decryptRule(QByteArrayView(bytes)).empty()) << "marked, but none chosen: an empty set";
}

TEST_F(RuleList, DeletingEverythingAndCopyingOneRule) {
    SiteRule nameless = make({.name = "x"});
    nameless.siteName.reset();
    // The text is an object keyed by the rule's name, with 空 standing in when there is none; five
    // characters cover the brace, the quoted key and the colon.
    EXPECT_EQ(ManageSiteController::copyText(nameless).left(5), QStringLiteral("{\"空\":"));
    EXPECT_EQ(JsonText::parse(ManageSiteController::copyText(controller.shownRules()[0]))["新置顶"]["siteId"],
              "id-新置顶");
    runTask(controller.deleteAll());
    EXPECT_TRUE(controller.shownRules().empty());
    // The filter still hides the disabled rule, yet it is gone from the store too: deleteAll is
    // not limited to what is shown.
    EXPECT_TRUE(stored().empty());
}

TEST_F(RulePages, ImportsFromTheClipboardAndAFileSayWhyTheyFail) {
    EXPECT_FALSE(ManageSiteController::importFromClipboard(QString()));
    EXPECT_FALSE(ManageSiteController::importFromClipboard(QStringLiteral("[1,2]")));
    EXPECT_TRUE(ManageSiteController::importFromClipboard(QStringLiteral(R"({"a":{"siteName":"a"}})")));
    // Two of the three calls are refused but there is one message, so one refusal is silent.
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("错误!格式不正确,请确保剪辑版内容为JSON格式")});

    EXPECT_FALSE(runTask(ManageSiteController::importRuleWithLocal(QString())));
    const QString path = QDir(folders.root()).filePath(QStringLiteral("short.kvz"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    // Closing flushes the two bytes to disk before the import opens the same path.
    file.close();
    EXPECT_FALSE(runTask(ManageSiteController::importRuleWithLocal(path)));
    ASSERT_EQ(toasts.messages.size(), 3);
    EXPECT_EQ(toasts.messages[1], QStringLiteral("未选择文件"));
    EXPECT_TRUE(toasts.messages[2].startsWith(QStringLiteral("错误!")));
}
