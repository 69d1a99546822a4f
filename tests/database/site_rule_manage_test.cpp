/*
 * Exercises site rules from storage to backup: the stored layout of SiteRule and its sub-rules,
 * password protection, writes, queries, sorting, and the JSON backup with its restore. The
 * RuleStore fixture opens a database in scratch folders and hands it to DataBaseUtils, where the
 * static SiteRuleManage functions find it; tests then look at the outcome through the collection.
 * A rule's record id is the hash of its siteId, so writing a rule with a known siteId replaces the
 * stored one, and many of the expected counts rest on that. Functions that return tasks go through
 * runTask, which yields their result or raises their error.
 */
#include "database/site_rule_manage.h"

#include "database/data_base.h"
#include "model/field_json.h"
#include "store_fixture.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"

#include <gtest/gtest.h>

namespace {

// Starts from create(), so the constructor's defaults are in place, unlike a plain SiteRule.
// Without a name, siteName stays as create() leaves it. The texts are taken as UTF-8 because tests
// pass Chinese names.
SiteRule rule(const char* siteId, const char* name = nullptr) {
    SiteRule r = SiteRule::create({.siteId = QString::fromUtf8(siteId)});
    if (name) r.siteName = QString::fromUtf8(name);
    return r;
}

// Every field set, texts distinct per place, so that a mix-up between places shows.
SiteRule fullRule() {
    // Gives every text field its tag plus its own name, such as "s.author" or "tab.title", so a
    // value that lands in the wrong field or the wrong sub-rule no longer compares equal.
    const auto search = [](const char* tag) {
        SearchRule s;
        forEachField<SearchRule>([&](const auto& entry) {
            // The test must be if constexpr, as assigning a QString to the fields of other types
            // would not compile. decltype of this member access is a reference, so without
            // remove_cvref_t it would never equal Text.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(s.*entry.member)>, Text>)
                s.*entry.member = QString::fromUtf8(tag) + QString::fromLatin1(entry.name.data(), entry.name.size());
        });
        // Not a text, so the loop above passes it over.
        s.displayType = 5;
        return s;
    };
    // Several values are chosen to sit close to "unset": an empty icon, false switches, an empty
    // DetailRule and an empty second DiscoverRule. Each must come back as set. Quotes, line breaks
    // and Chinese text test the encoding.
    SiteRule r = SiteRule::create({
        .siteName = QStringLiteral("书站 \"一\""),
        .siteId = QStringLiteral("full"),
        .host = QStringLiteral("https://example.org"),
        .icon = QStringLiteral(""),
        .level = 3,
        .enable = false,
        .httpHeaders = QStringLiteral(R"({"User-Agent":"k"})"),
        .coverDecryptJs = QStringLiteral("return 1;\nreturn 2;"),
        .desc = QStringLiteral("描述"),
        .loginUrl = QStringLiteral("/login"),
        .version = QStringLiteral("1.0"),
        .siteType = 4,
        .loadJs = QStringLiteral("var a = '\\n';"),
        .topTime = 9,
        .passWord = QStringLiteral("pass 密"),
        .switchLongPressWithList = true,
        .switchNetworkAdapter = true,
        .searchRule = search("s."),
        .discoverRule = search("legacy."),
        .discoverRules =
            std::vector{DiscoverRule{.name = QStringLiteral("热门"), .index = 0, .searchRule = search("tab.")},
                        DiscoverRule{}},
        .detailRule = DetailRule{},
        .chapterRule = ChapterRule{.roads = QStringLiteral("$.roads"), .roadName = QStringLiteral("$.name")},
        .contentRule = ContentRule{.content = QStringLiteral("$.c"), .preLoad = false},
        .recommendRule = RecommendRule{.list = QStringLiteral("")},
    });
    return r;
}

// Fetches the row's bytes without decoding them, so that protection can be judged on what is
// stored. The result is empty when there is no such row, and a search in it would then find
// nothing; callers have to rule that out first.
QByteArray storedHead(const SiteRule& r) {
    Store::Statement query(DataBaseUtils::db()->readConnection(), "SELECT head FROM \"SiteRule\" WHERE id = ?");
    // Parameters are counted from 1, but the result columns below from 0.
    query.bind(1, r.recordId());
    return query.step() ? query.blob(0).toByteArray() : QByteArray();
}

// Gives the text's bytes in memory order, two for each 16-bit unit: "pass 密" has 6 units and
// yields 12 bytes. No terminator is included, since it would spoil a search inside a larger block.
QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Gives each test an empty database of its own, which is also the one SiteRuleManage works on
// while the test runs.
class RuleStore : public ::testing::Test {
protected:
    // As a member it is built before the constructor's body opens the database and destroyed after
    // the destructor's body has let it go, so the folder outlives the database in it.
    ScratchFolders folders;
    RuleStore() { DataBaseUtils::setDatabase(open()); }
    // Clears the shared pointer so that a later test does not meet this database. A test may
    // already have done so itself.
    ~RuleStore() override { DataBaseUtils::setDatabase(nullptr); }

    // SiteRule is the one collection registered; the sub-rules are stored inside it and come with
    // its own specification.
    static std::unique_ptr<Store::Database> open() {
        return Store::Database::open(Folders::applicationSupport(), QStringLiteral("korviDB"),
                                     {Store::Database::registrar<SiteRule>()});
    }
    // collection() is null once the database has been taken away, so neither this helper nor all()
    // may be called after setDatabase(nullptr).
    static std::int64_t count() { return SiteRuleManage::collection()->count(); }
    // The rules come in ascending record id, not in the order written; the backup test compares by
    // position and relies on it.
    static std::vector<SiteRule> all() { return SiteRuleManage::collection()->all(); }
};

}  // namespace

// Pins the layout that stored rules are read by. A property's position in its list is the number
// it is read under, so a renamed, added or removed property changes what existing numbers mean.
// This needs no database.
TEST(RuleSchemas, NamesIdentifiersAndOrdinals) {
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(Store::Schema<SiteRule>::id(), 7553961861455982978);
    // There are 26 names, numbered 0 to 25; siteName is number 20, which StoresEveryFieldAsItIs
    // uses to read that property alone.
    EXPECT_EQ(Store::Schema<SiteRule>::propertyNames(), (Names{"chapterRule",
                                                               "contentRule",
                                                               "coverDecryptJs",
                                                               "createTime",
                                                               "desc",
                                                               "detailRule",
                                                               "discoverRule",
                                                               "discoverRules",
                                                               "enable",
                                                               "host",
                                                               "httpHeaders",
                                                               "icon",
                                                               "level",
                                                               "loadJs",
                                                               "loginUrl",
                                                               "modifiedTime",
                                                               "passWord",
                                                               "recommendRule",
                                                               "searchRule",
                                                               "siteId",
                                                               "siteName",
                                                               "siteType",
                                                               "switchLongPressWithList",
                                                               "switchNetworkAdapter",
                                                               "topTime",
                                                               "version"}));
    EXPECT_EQ(Store::Schema<SearchRule>::id(), -2227723633920222995);
    EXPECT_EQ(Store::Schema<SearchRule>::propertyNames(),
              (Names{"author", "cover", "desc", "detailUrl", "displayType", "jsParse", "lastChapter", "list",
                     "moreKeys", "nextUrl", "requestUrl", "tags", "title"}));
    EXPECT_EQ(Store::Schema<RecommendRule>::id(), 597282874707823355);
    // These are SearchRule's names without displayType and lastChapter, so the numbers differ
    // between the two: jsParse is 5 there and 4 here. Stored bytes of one cannot be read with the
    // numbers of the other.
    EXPECT_EQ(Store::Schema<RecommendRule>::propertyNames(),
              (Names{"author", "cover", "desc", "detailUrl", "jsParse", "list", "moreKeys", "nextUrl", "requestUrl",
                     "tags", "title"}));
    EXPECT_EQ(Store::Schema<DetailRule>::id(), -414355709921346139);
    EXPECT_EQ(Store::Schema<DetailRule>::propertyNames(),
              (Names{"author", "cover", "desc", "jsParse", "moreKeys", "requestUrl", "tags", "title", "url"}));
    EXPECT_EQ(Store::Schema<ChapterRule>::id(), -3314906886791820151);
    EXPECT_EQ(Store::Schema<ChapterRule>::propertyNames(),
              (Names{"jsParse", "list", "moreKeys", "nextUrl", "requestUrl", "roadName", "roads", "title", "updateTime",
                     "url"}));
    EXPECT_EQ(Store::Schema<ContentRule>::id(), 8410096357162648356);
    EXPECT_EQ(Store::Schema<ContentRule>::propertyNames(),
              (Names{"content", "jsParse", "moreKeys", "nextUrl", "preLoad", "requestUrl"}));
    EXPECT_EQ(Store::Schema<DiscoverRule>::id(), 8128470879533832311);
    EXPECT_EQ(Store::Schema<DiscoverRule>::propertyNames(), (Names{"index", "name", "searchRule"}));

    const auto spec = Store::collectionSpec<SiteRule>();
    std::vector<std::string> indexes;
    for (const auto& index : spec.indexes) indexes.push_back(index.field);
    // The indexes keep the order in which they are declared, unlike the property names. The query
    // test looks up siteName through its index.
    EXPECT_EQ(indexes, (std::vector<std::string>{"siteName", "siteId", "desc"}));
    std::vector<std::string> embedded;
    for (const auto& [name, properties] : spec.schemas) embedded.push_back(name);
    // Sorted so that the check does not depend on the order in which the specification holds its
    // schemas. SiteRule itself is among them.
    std::sort(embedded.begin(), embedded.end());
    EXPECT_EQ(embedded, (std::vector<std::string>{"ChapterRule", "ContentRule", "DetailRule", "DiscoverRule",
                                                  "RecommendRule", "SearchRule", "SiteRule"}));
    try {
        // SearchRule has 13 properties, 0 to 12, so 13 is the first number that does not exist. It
        // must be refused before the empty arguments are made use of.
        Store::readProperty<SearchRule>({}, {}, 13);
        ADD_FAILURE();
    } catch (const Store::StoreError& error) {
        EXPECT_STREQ(error.what(), "Unknown property with id 13");
    }
}

TEST_F(RuleStore, StoresEveryFieldAsItIs) {
    const SiteRule full = fullRule();
    // The task gives back the id the rule was stored under, the hash of its siteId, so a caller
    // can fetch it without another search.
    EXPECT_EQ(runTask(SiteRuleManage::update(full)), recordIdHash(u"full"));
    const auto back = SiteRuleManage::collection()->get(full.recordId());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);
    // Checks that an empty text stays a set value; it must not come back as unset.
    EXPECT_EQ(back->icon, QStringLiteral(""));
    EXPECT_EQ(back->detailRule, DetailRule{});  // kept in the store, left out of the JSON
    SiteRule unlocked = *back;
    // A rule with a password turns into JSON in its encrypted form, where a missing "detailRule"
    // would prove nothing. Without the password the plain form is seen, and there the empty
    // sub-rule is left out.
    unlocked.passWord.reset();
    EXPECT_FALSE(unlocked.toJson().contains("detailRule"));
    EXPECT_EQ(SiteRuleManage::collection()->property(full.recordId(), 20).toString(), full.siteName);
    // One past the last property, version at 25.
    EXPECT_THROW(SiteRuleManage::collection()->property(full.recordId(), 26), Store::StoreError);

    // Unset values read as the constructor's defaults; sub-rules keep their three-state values.
    for (const Bool preLoad : {Bool(), Bool(false), Bool(true)}) {
        // Built without create(), so everything but the fields set here is stored as unset. The
        // siteId is the same in each round, so each write replaces the one before.
        SiteRule bare;
        bare.siteId = QStringLiteral("bare");
        bare.contentRule = ContentRule{.preLoad = preLoad};
        // Zero has to stay distinct from an unset displayType, as false does from an unset
        // preLoad.
        bare.discoverRule = SearchRule{.displayType = 0};
        runTask(SiteRuleManage::update(bare));
        const auto read = SiteRuleManage::collection()->get(bare.recordId());
        EXPECT_EQ(read->enable, true);
        EXPECT_EQ(read->level, 0);
        EXPECT_EQ(read->siteType, 0);
        EXPECT_EQ(read->switchNetworkAdapter, false);
        // The value depends on when the test runs, so the check is merely that one was filled in.
        EXPECT_TRUE(read->createTime);
        // Not every field has a default: an unset discoverRules stays unset and does not become an
        // empty list.
        EXPECT_FALSE(read->discoverRules);
        EXPECT_EQ(read->discoverRule, bare.discoverRule);
        // Compares the two optionals themselves, so an unset preLoad read back as false would
        // fail.
        EXPECT_EQ(read->contentRule->preLoad, preLoad);
    }
}

TEST_F(RuleStore, PasswordIsProtectedAtRestAndALockedRuleStaysLocked) {
    const SiteRule full = fullRule();
    runTask(SiteRuleManage::update(full));
    const QByteArray head = storedHead(full);
    // In an empty block the next check would pass without having looked at anything.
    ASSERT_FALSE(head.isEmpty());
    EXPECT_FALSE(head.contains(utf16(*full.passWord)));
    EXPECT_TRUE(head.contains(utf16(*full.siteName)));  // the same search finds what is kept in the clear
    EXPECT_EQ(SiteRuleManage::collection()->get(full.recordId())->passWord, full.passWord);

    // Under another user's key the password cannot be turned back: the rule stays locked.
    const ScratchFolders elsewhere;
    // The row comes from the same open database; only the key differs now.
    const auto read = SiteRuleManage::collection()->get(full.recordId());
    // Unlike the settings record, whose password then reads as empty, a rule keeps a password that
    // is set but is not the real one. That is what marks it as locked, and its JSON still takes
    // the encrypted form.
    ASSERT_TRUE(read->passWord);
    EXPECT_NE(read->passWord, full.passWord);
    EXPECT_TRUE(read->isLocked());
    EXPECT_TRUE(read->toJson().contains("encrypt"));
}

TEST_F(RuleStore, FindsUpdatesAndDeletes) {
    EXPECT_EQ(runTask(SiteRuleManage::update(rule("Rule-1", "一"))), recordIdHash(u"Rule-1"));
    EXPECT_TRUE(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("Rule-1"))));
    // siteId is case-sensitive: "rule-1" is another rule than "Rule-1".
    EXPECT_FALSE(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("rule-1"))));
    // A missing id finds nothing and raises no error, whereas writing a rule without an id does
    // raise one.
    EXPECT_FALSE(runTask(SiteRuleManage::findSiteRuleWithId(std::nullopt)));

    const SiteRule stored = *runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("Rule-1")));
    // copyWith() changes the name and keeps the siteId, and with it the record id. The write
    // therefore replaces the rule and the count stays at 1.
    runTask(SiteRuleManage::update(stored.copyWith({.siteName = QStringLiteral("改")})));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(all()[0].siteName, QStringLiteral("改"));
    runTask(SiteRuleManage::update(rule("Rule-2")));
    EXPECT_EQ(count(), 2);

    // Two rules in one batch share the siteId "d". The result still has one id for each rule
    // given, repeats included, and the later rule wins.
    const auto ids = runTask(SiteRuleManage::updateAll({rule("d", "first"), rule("e"), rule("d", "second")}));
    EXPECT_EQ(ids, (std::vector{recordIdHash(u"d"), recordIdHash(u"e"), recordIdHash(u"d")}));
    EXPECT_EQ(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("d")))->siteName, QStringLiteral("second"));

    runTask(SiteRuleManage::remove(recordIdHash(u"e")));
    // Removing an id that does not exist is no error and changes nothing: of Rule-1, Rule-2, d and
    // e, only e is gone, which leaves 3.
    runTask(SiteRuleManage::remove(12345));
    EXPECT_EQ(count(), 3);
    runTask(SiteRuleManage::clear());
    EXPECT_EQ(count(), 0);

    // The collection was cleared just above, so this rule is built on request and not looked up.
    const SiteRule local = SiteRuleManage::getLocalRule(4);
    EXPECT_EQ(local.siteType, 4);
    EXPECT_EQ(local.siteName, QStringLiteral("本地书籍"));
    EXPECT_EQ(local.siteId, QStringLiteral("localBook"));
    EXPECT_EQ(local.enable, true);
    EXPECT_EQ(local.level, 0);
}

TEST_F(RuleStore, AFailedWriteRaisesAndStoresNothing) {
    runTask(SiteRuleManage::update(rule("kept")));
    // Without a siteId there is no record id to store under, so the write is refused with
    // SiteRuleError and not a store error.
    SiteRule noId = rule("x");
    noId.siteId.reset();
    EXPECT_THROW(runTask(SiteRuleManage::update(noId)), SiteRuleError);
    // The batch is all or nothing: "a" is valid and comes first, yet it must not be stored either.
    // The count of 1 is "kept" alone.
    EXPECT_THROW(runTask(SiteRuleManage::updateAll({rule("a"), noId})), SiteRuleError);
    EXPECT_EQ(count(), 1);

    // From here on writes to this table fail while reads still work, so each call has to pass on
    // the store's error. all() below shows that the failed remove and clear left the rule in
    // place.
    breakWrites("SiteRule");
    EXPECT_THROW(runTask(SiteRuleManage::update(rule("b"))), Store::StoreError);
    EXPECT_THROW(runTask(SiteRuleManage::updateAll({rule("b")})), Store::StoreError);
    EXPECT_THROW(runTask(SiteRuleManage::remove(recordIdHash(u"kept"))), Store::StoreError);
    EXPECT_THROW(runTask(SiteRuleManage::clear()), Store::StoreError);
    {
        // The inner block ends this spy before another is made further down.
        ToastSpy toasts;
        // The JSON is valid, so it is the write that fails. restore() does not throw as the others
        // do: it returns -1 and shows a toast. Only the start of the message is fixed, as the rest
        // comes from the underlying error.
        EXPECT_EQ(runTask(SiteRuleManage::restore(R"({"a":{"siteId":"b"}})")), -1);
        ASSERT_EQ(toasts.messages.size(), 1);
        EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("恢复规则失败!")));
    }
    EXPECT_EQ(all().size(), 1u);

    // With no database the functions part ways: update, updateAll, clear and backup raise
    // StoreError, while remove and findSiteRuleWithId quietly do nothing or find nothing.
    DataBaseUtils::setDatabase(nullptr);
    EXPECT_EQ(SiteRuleManage::collection(), nullptr);
    EXPECT_THROW(runTask(SiteRuleManage::update(rule("a"))), Store::StoreError);
    EXPECT_THROW(runTask(SiteRuleManage::updateAll({rule("a")})), Store::StoreError);
    EXPECT_THROW(runTask(SiteRuleManage::clear()), Store::StoreError);
    EXPECT_THROW(SiteRuleManage::backup(), Store::StoreError);
    EXPECT_NO_THROW(runTask(SiteRuleManage::remove(1)));
    EXPECT_FALSE(runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("kept"))));
    ToastSpy toasts;
    // The same "{}" gives 0 when a database is open, so -1 here reports the missing database and
    // not the content.
    EXPECT_EQ(runTask(SiteRuleManage::restore("{}")), -1);
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("恢复规则失败!数据库未打开")});
}

TEST_F(RuleStore, ConditionsAndOrders) {
    // Rule 1 has "Alpha" with a capital in its name but "alpha" in its host and description; rule
    // 2 has "alpha" in the path of its host. Rule 3 has no name or host from the test and must not
    // match by accident.
    SiteRule alpha = rule("1", "Alpha站");
    alpha.host = QStringLiteral("https://alpha.example");
    alpha.desc = QStringLiteral("失效 alpha");
    SiteRule beta = rule("2", "beta");
    beta.host = QStringLiteral("https://b.example/alpha");
    runTask(SiteRuleManage::updateAll({alpha, beta, rule("3")}));

    using namespace SiteRuleQueryFilter;
    // Collects the ids of the matching rules and sorts them, so the checks say which rules match
    // and nothing about the order of the result.
    const auto names = [](const SiteRuleCondition& condition) {
        QStringList out;
        for (const auto& r : SiteRuleManage::collection()->where(condition)) out << r.siteId.value_or(QString());
        out.sort();
        return out;
    };
    EXPECT_EQ(names(siteNameContains(QStringLiteral("Alp"))), QStringList{QStringLiteral("1")});
    // Matching respects case, so "ALP" does not find "Alpha站".
    EXPECT_EQ(names(siteNameContains(QStringLiteral("ALP"))), QStringList{});
    EXPECT_EQ(names(siteNameContains(QStringLiteral("ha站"))), QStringList{QStringLiteral("1")});
    EXPECT_EQ(names(siteNameContains(QStringLiteral("et"))), QStringList{QStringLiteral("2")});
    EXPECT_EQ(names(hostContains(QStringLiteral("alpha"))), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The name matches neither rule because of the capital A; rule 1 comes in through its host and
    // description, rule 2 through its host. A rule that meets two of the conditions is still
    // listed once.
    EXPECT_EQ(names(siteNameContains(QStringLiteral("alpha")) || hostContains(QStringLiteral("alpha")) ||
                    descContains(QStringLiteral("alpha"))),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Both hosts contain "alpha"; the negated condition then drops rule 1, whose description has
    // the excluded text.
    EXPECT_EQ(names(hostContains(QStringLiteral("alpha")) && !descContains(QStringLiteral("失效"))),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(names(siteNameEqualTo(QStringLiteral("beta")) && hostEqualTo(*beta.host)),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(names(siteIdEqualTo(QStringLiteral("3"))), QStringList{QStringLiteral("3")});
    // A lookup by index is exact too: "Beta" does not find "beta".
    EXPECT_EQ(SiteRuleManage::collection()->whereIndexEquals("siteName", QStringLiteral("Beta")).size(), 0u);
    EXPECT_EQ(SiteRuleManage::collection()->whereIndexEquals("siteName", QStringLiteral("beta")).size(), 1u);

    // Takes the list by value because the sort works in place; the caller's list keeps its order.
    const auto ordered = [](std::vector<SiteRule> rules, void (*sort)(std::vector<SiteRule>&)) {
        sort(rules);
        QStringList out;
        for (const auto& r : rules) out << *r.siteId;
        return out.join(QLatin1Char(' '));
    };
    // Uses a plain SiteRule that never passes through the store, so an unset topTime or level
    // really reaches the comparison without a default being filled in.
    const auto with = [](const char* id, Int top, Int level, Int created) {
        SiteRule r;
        r.siteId = QString::fromUtf8(id);
        r.topTime = top;
        r.level = level;
        r.createTime = created;
        return r;
    };
    const std::vector<SiteRule> list = {with("a", std::nullopt, 1, 5), with("b", 10, 0, 9),
                                        with("c", 20, 0, 1),           with("d", std::nullopt, 1, 2),
                                        with("e", 0, std::nullopt, 0), with("f", -1, 9, 0)};
    // The higher topTime comes first: c with 20, then b with 10. An unset topTime counts as 0, so
    // a, d and e tie. Level decides next, higher first, which puts e with its unset level behind.
    // Between a and d the earlier createTime wins, 2 before 5. f is last with -1, although its
    // level of 9 is the highest.
    EXPECT_EQ(ordered(list, sortRuleList), QStringLiteral("c b d a e f"));
    // An unset level sorts below the set ones here: 3, 1, unset.
    EXPECT_EQ(ordered({with("a", 0, 1, 0), with("b", 0, 3, 0), with("c", 0, std::nullopt, 0)},
                      SiteRuleQuerySortBy::sortByLevelDesc),
              QStringLiteral("b a c"));
}

TEST_F(RuleStore, BackupKeysNeverCollide) {
    // An empty collection gives an empty backup, not an error.
    EXPECT_TRUE(SiteRuleManage::backup().empty());

    // Names by position in ascending recordId order.
    std::vector<SiteRule> rules;
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid while rule() copies the text.
    for (int i = 0; i <= 10; ++i) rules.push_back(rule(QStringLiteral("r%1").arg(i).toUtf8().constData()));
    // backup() numbers the rules in this order, so after sorting, the index in this list is the
    // number that ends up in the key.
    std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a.recordId() < b.recordId(); });
    for (auto& r : rules) {
        r.siteName = QStringLiteral("r");
        r.discoverRules.emplace();  // as a rule read from JSON has it
    }
    // A key is the name followed by the position, so "a1" at 0 gives "a10", and "a" at 10 gives
    // "a10" again. The repeat would become "a10#2", but "a10#" at 2 already has that key, so it
    // moves on to "a10#3". A missing name is written as "空", giving "空1", and an empty one leaves
    // just "3".
    rules[0].siteName = QStringLiteral("a1");
    rules[1].siteName.reset();
    rules[2].siteName = QStringLiteral("a10#");  // its plain key is what a repeat of "a10" would take first
    rules[3].siteName = QStringLiteral("");
    rules[10].siteName = QStringLiteral("a");
    // Gives one rule a password, so that the backup holds an encrypted entry among plain ones.
    rules[4].passWord = QStringLiteral("锁");
    runTask(SiteRuleManage::updateAll(rules));

    const Json backup = SiteRuleManage::backup();
    std::vector<std::string> keys;
    for (const auto& [key, value] : backup.items()) keys.push_back(key);
    // The comparison includes the order: entries stay in the order they were added and are not
    // sorted by key.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"a10", "空1", "a10#2", "3", "r4", "r5", "r6", "r7", "r8", "r9", "a10#3"}));
    EXPECT_EQ(backup["a10"]["siteName"], "a1");
    EXPECT_EQ(backup["a10#3"]["siteName"], "a");
    EXPECT_EQ(backup["r4"]["encrypt"], 1);

    runTask(SiteRuleManage::clear());
    // Restoring returns the number of entries taken in, here all 11. Had two keys been the same,
    // one rule would have been lost on the way.
    EXPECT_EQ(runTask(SiteRuleManage::restore(QByteArray::fromStdString(JsonText::dump(backup)))), 11);
    const auto restored = all();
    // The loop below indexes both lists, so their sizes must agree first. It can compare by
    // position because both are in ascending record id.
    ASSERT_EQ(restored.size(), rules.size());
    for (size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(restored[i].toString(), rules[i].toString());
    EXPECT_EQ(restored[4].passWord, QStringLiteral("锁"));
}

TEST_F(RuleStore, RestoreAddsAndReplaces) {
    ToastSpy toasts;
    // An empty object is valid content: 0 rules restored, not the -1 of a failure.
    EXPECT_EQ(runTask(SiteRuleManage::restore("{}")), 0);
    const QByteArray entry = R"({"x":{"siteName":"无编号"},"y":{"siteId":"fixed","siteName":"有"}})";
    runTask(SiteRuleManage::update(rule("other")));
    // The keys "x" and "y" have no say in where a rule goes; the siteId does. The first run adds
    // two rules to "other", making 3. The second adds one more for the entry without an id and
    // overwrites "fixed", making 4. The result is 2 both times because it counts entries, not new
    // rows.
    EXPECT_EQ(runTask(SiteRuleManage::restore(entry)), 2);
    EXPECT_EQ(runTask(SiteRuleManage::restore(entry)), 2);
    EXPECT_EQ(count(), 4);  // the rule without siteId is added anew; "fixed" replaces itself; "other" stays
    EXPECT_TRUE(toasts.messages.isEmpty());
}

TEST_F(RuleStore, RestoreOfBadContentStoresNothing) {
    // This rule has to outlast every failed restore below; the final count of 1 stands for it.
    runTask(SiteRuleManage::update(rule("before")));
    // 100000 arrays inside one another: the nesting must be turned down with a message of its own
    // before it can exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // For these the exact toasts are known. In the third case entry "a" is valid but must not be
    // stored, because "b" is not an object. The encrypted entry without data shows two toasts,
    // first the cause alone and then the failed restore with that cause.
    const std::vector<std::pair<QByteArray, QStringList>> cases = {
        {"[]", {QStringLiteral("恢复规则失败!格式不正确")}},
        {"5", {QStringLiteral("恢复规则失败!格式不正确")}},
        {R"({"a":{"siteId":"ok"},"b":5})", {QStringLiteral("恢复规则失败!格式不正确")}},
        {R"({"a":{"encrypt":1,"siteId":"s"}})",
         {QStringLiteral("加密数据不存在"), QStringLiteral("恢复规则失败!加密数据不存在")}},
        {QByteArray::fromStdString(deep), {QStringLiteral("恢复规则失败!JSON 嵌套过深")}},
    };
    for (const auto& [bytes, expected] : cases) {
        // Cut to 40 bytes, as the nested case is 200000 bytes long.
        SCOPED_TRACE(bytes.left(40).toStdString());
        // A new spy for each case keeps one case's messages out of the next.
        ToastSpy toasts;
        EXPECT_EQ(runTask(SiteRuleManage::restore(bytes)), -1);
        EXPECT_EQ(toasts.messages, expected);
    }
    // Invalid UTF-8, JSON cut short, no content, a discoverRules element that is not an object,
    // and encrypted data that does not open. The first is an ordinary literal because a raw string
    // would not turn \xff into a byte. Only the start of the message is checked, as the cause
    // after it varies.
    for (const QByteArray& bytes : {QByteArray("{\"a\":{\"siteId\":\"\xff\"}}"), QByteArray(R"({"a":{"siteId":"x")"),
                                    QByteArray(""), QByteArray(R"({"a":{"siteId":"x","discoverRules":[1]}})"),
                                    QByteArray(R"({"a":{"siteId":"x","encrypt":1,"data":"QUJD"}})")}) {
        SCOPED_TRACE(bytes.toStdString());
        ToastSpy toasts;
        EXPECT_EQ(runTask(SiteRuleManage::restore(bytes)), -1);
        ASSERT_EQ(toasts.messages.size(), 1);
        EXPECT_TRUE(toasts.messages[0].startsWith(QStringLiteral("恢复规则失败!"))) << toasts.messages[0].toStdString();
    }
    // Checked once after both loops, so one rule stored by any of the cases would show here.
    EXPECT_EQ(count(), 1);
}
