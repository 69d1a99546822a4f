/*
 * Checks how a site rule is created, copied, written and read, as plain JSON and as the encrypted
 * envelope that a password brings about, and how a legacy discover rule is turned into tabs.
 * `filled` and `fullRule` supply densely set rules for the order and round-trip tests, while
 * `envelopeData` and `envelope` build encrypted input by hand so that it can be damaged. A reader
 * opens the envelope first and then takes the fields. Simple fields with wrong values fall back to
 * unset or to a default, but unreadable tabs and envelopes throw.
 */
#include "model/site_rule.h"

#include "model/field_json.h"
#include "support/toast_spy.h"
#include "utils/build_settings.h"
#include "utils/clock.h"
#include "utils/xxtea.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

constexpr std::int64_t nowMs = 1'700'000'000'123;

Clock::Override fixedClock() {
    // The clock counts microseconds, so the factor of 1000 makes new rules carry exactly `nowMs`.
    return Clock::Override([] { return nowMs * 1000; });
}

Json parse(const char* text) { return JsonText::parse(QByteArrayView(text)); }

// The keys come back in the order in which the object holds them. The order tests therefore depend
// on `Json` keeping insertion order and not sorting its members.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Every field of a table set: texts to the field's name, integers to 7, booleans to true.
template <class Rule>
Rule filled() {
    Rule rule;
    forEachField<Rule>([&](const auto& entry) {
        auto& member = rule.*entry.member;
        using Member = std::remove_cvref_t<decltype(member)>;
        // Members of other types fall through untouched, so nested rules have to be set by hand as
        // in `fullRule`. Each text differs from the others, which exposes two swapped text fields;
        // the integers are all 7 and cannot show a swap.
        if constexpr (std::is_same_v<Member, Text>)
            member = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
        else if constexpr (std::is_same_v<Member, Int>)
            member = 7;
        else if constexpr (std::is_same_v<Member, Bool>)
            member = true;
    });
    return rule;
}

SiteRule fullRule() {
    SiteRule rule = filled<SiteRule>();
    // A password that is not empty would make `toJson` write an envelope in place of the plain
    // members.
    rule.passWord.reset();
    rule.searchRule = filled<SearchRule>();
    // Neither `toJson` nor `copyWith` carries this field over, so the tests that compare whole
    // rules put it back first.
    rule.discoverRule = SearchRule{.title = QStringLiteral("legacy")};
    rule.discoverRules =
        std::vector{DiscoverRule{.name = QStringLiteral("热门"), .index = 0, .searchRule = filled<SearchRule>()}};
    rule.detailRule = filled<DetailRule>();
    rule.chapterRule = filled<ChapterRule>();
    rule.contentRule = filled<ContentRule>();
    rule.recommendRule = filled<RecommendRule>();
    return rule;
}

QByteArray envelopeData(QByteArrayView plain, QByteArrayView header = "@header:v1") {
    // The header stands in front of the ciphertext and is not encrypted itself; base64 then covers
    // both.
    return (header.toByteArray() + Xxtea::encrypt(plain, QByteArrayView(BuildSettings::ruleKeyB))).toBase64();
}

Json envelope(const Json& data) {
    Json object = Json::object();
    object["encrypt"] = 1;
    // With no name outside, a name found after reading must have come from the payload.
    object["siteName"] = nullptr;
    object["data"] = data;
    return object;
}

}  // namespace

TEST(SiteRule, ConstructorDefaults) {
    const auto clock = fixedClock();
    const SiteRule rule = SiteRule::create();
    EXPECT_EQ(rule.enable, true);
    EXPECT_EQ(rule.siteType, 0);
    EXPECT_EQ(rule.level, 0);
    EXPECT_EQ(rule.switchLongPressWithList, false);
    EXPECT_EQ(rule.switchNetworkAdapter, false);
    EXPECT_EQ(rule.createTime, nowMs);
    EXPECT_EQ(rule.modifiedTime, nowMs);
    // The pattern below dereferences the id, so the test has to stop here if it is unset. The id
    // must be a lower-case UUID without braces, where the `4` and the `[89ab]` mark the random
    // kind.
    ASSERT_TRUE(rule.siteId);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(*rule.siteId)
            .hasMatch());
    // The clock stands still, so an id derived from the time alone would repeat here.
    EXPECT_NE(SiteRule::create().siteId, rule.siteId);

    // Comparing whole rules also catches a field that gains a default without being named in this
    // test.
    SiteRule expected;  // all else unset
    expected.siteId = rule.siteId;
    expected.createTime = expected.modifiedTime = nowMs;
    expected.enable = true;
    expected.siteType = expected.level = 0;
    expected.switchLongPressWithList = expected.switchNetworkAdapter = false;
    EXPECT_EQ(rule, expected);
}

TEST(SiteRule, CopyWithKeepsWhatIsNotGivenAndDropsTheLegacyDiscoverRule) {
    const SiteRule source = fullRule();
    SiteRule copy = source.copyWith();
    EXPECT_FALSE(copy.discoverRule);
    copy.discoverRule = source.discoverRule;
    EXPECT_EQ(copy, source);

    // An explicit `std::nullopt` looks the same as an argument that was not given, so `copyWith`
    // cannot clear a field. Assign to the member for that.
    EXPECT_EQ(source.copyWith({.desc = std::nullopt}).desc, source.desc);
    const SiteRule changed = source.copyWith({.enable = false, .siteName = QStringLiteral("新")});
    EXPECT_EQ(changed.enable, false);
    EXPECT_EQ(changed.siteName, QStringLiteral("新"));
    EXPECT_EQ(changed.siteId, source.siteId);

    // The copy takes the defaults of `create` for fields that are unset, here the level and the
    // id, but keeps a value that is set, here the type 2.
    SiteRule bare;
    bare.siteType = 2;
    const SiteRule fromBare = bare.copyWith({.enable = false});
    EXPECT_EQ(fromBare.level, 0);
    EXPECT_EQ(fromBare.siteType, 2);
    EXPECT_TRUE(fromBare.siteId);
    EXPECT_FALSE(fromBare.discoverRules);  // unset stays unset, not an empty list
}

TEST(SiteRule, WritersKeepMemberOrder) {
    // `filled` sets the fields of the whole table, so these lists pin down which members are
    // written as well as their order. A new text, integer or boolean field in the table needs its
    // name added at the same place here.
    EXPECT_EQ(keysOf(filled<SearchRule>().toJson()),
              (std::vector<std::string>{"requestUrl", "list", "title", "author", "cover", "tags", "desc", "lastChapter",
                                        "detailUrl", "moreKeys", "jsParse", "nextUrl", "displayType"}));
    EXPECT_EQ(keysOf(filled<RecommendRule>().toJson()),
              (std::vector<std::string>{"requestUrl", "list", "title", "author", "cover", "tags", "desc", "detailUrl",
                                        "moreKeys", "jsParse", "nextUrl"}));
    EXPECT_EQ(keysOf(filled<DetailRule>().toJson()),
              (std::vector<std::string>{"requestUrl", "title", "cover", "tags", "author", "desc", "url", "moreKeys",
                                        "jsParse"}));
    EXPECT_EQ(keysOf(filled<ChapterRule>().toJson()),
              (std::vector<std::string>{"requestUrl", "list", "title", "url", "updateTime", "nextUrl", "moreKeys",
                                        "jsParse", "roads", "roadName"}));
    EXPECT_EQ(keysOf(filled<ContentRule>().toJson()),
              (std::vector<std::string>{"requestUrl", "content", "nextUrl", "moreKeys", "jsParse", "preLoad"}));
    // `discoverRule` is set in the full rule and still missing from this list, since tabs are
    // written only as `discoverRules`.
    EXPECT_EQ(keysOf(fullRule().toJson()), (std::vector<std::string>{"siteName",
                                                                     "siteId",
                                                                     "createTime",
                                                                     "modifiedTime",
                                                                     "host",
                                                                     "icon",
                                                                     "coverDecryptJs",
                                                                     "level",
                                                                     "httpHeaders",
                                                                     "desc",
                                                                     "enable",
                                                                     "loadJs",
                                                                     "siteType",
                                                                     "loginUrl",
                                                                     "version",
                                                                     "topTime",
                                                                     "switchLongPressWithList",
                                                                     "switchNetworkAdapter",
                                                                     "searchRule",
                                                                     "detailRule",
                                                                     "chapterRule",
                                                                     "contentRule",
                                                                     "recommendRule",
                                                                     "discoverRules"}));
}

TEST(SiteRule, DropRules) {
    // Empty texts and an empty tab list are dropped, while 0 and false are written. Nested rules
    // differ: an empty `searchRule` stays as `{}`, but an empty `detailRule` disappears.
    // `contentRule` survives because its `preLoad` is false and not unset.
    SiteRule rule;
    rule.siteName = QStringLiteral("站");
    rule.siteId = QStringLiteral("id-1");
    rule.createTime = 1;
    rule.modifiedTime = 2;
    rule.host = QStringLiteral("https://h");
    rule.icon = QStringLiteral("");
    rule.level = 0;
    rule.enable = false;
    rule.version = QStringLiteral("1");
    rule.siteType = 4;
    // An empty password does not lock the rule, so the output stays plain.
    rule.passWord = QStringLiteral("");
    rule.switchNetworkAdapter = false;
    rule.searchRule = SearchRule{};
    rule.discoverRule = SearchRule{.title = QStringLiteral("legacy")};
    rule.discoverRules = std::vector<DiscoverRule>{};
    rule.detailRule = DetailRule{};
    // Designated initializers must follow the order of declaration, where `nextUrl` comes before
    // `updateTime`. The JSON has them the other way round, so the written order cannot be taken
    // from the struct.
    rule.chapterRule = ChapterRule{.nextUrl = QStringLiteral("n"), .updateTime = QStringLiteral("u")};
    rule.contentRule = ContentRule{.content = QStringLiteral(""), .preLoad = false};
    EXPECT_EQ(rule.toString(),
              QStringLiteral(R"({"siteName":"站","siteId":"id-1","createTime":1,"modifiedTime":2,"host":"https://h",)"
                             R"("level":0,"enable":false,"siteType":4,"version":"1","switchNetworkAdapter":false,)"
                             R"("searchRule":{},"chapterRule":{"updateTime":"u","nextUrl":"n"},)"
                             R"("contentRule":{"preLoad":false}})"));

    rule = SiteRule{};
    // An empty search rule in a tab is written as `{}` and an unset one is left out, as the first
    // and third tabs show. The empty name of the first tab is dropped, but its index 0 is kept.
    rule.discoverRules = std::vector{
        DiscoverRule{.name = QStringLiteral(""), .index = 0, .searchRule = SearchRule{}},
        DiscoverRule{.name = QStringLiteral("热门"), .searchRule = SearchRule{.displayType = 0}},
        DiscoverRule{.name = QStringLiteral("无"), .index = 2},
    };
    EXPECT_EQ(JsonText::dump(rule.toJson()),
              R"({"discoverRules":[{"index":0,"searchRule":{}},{"name":"热门","searchRule":{"displayType":0}},)"
              R"({"name":"无","index":2}]})");
    EXPECT_EQ(RecommendRule{.title = QStringLiteral("t")}.toString(), QStringLiteral(R"({"title":"t"})"));
}

TEST(SiteRule, ReadsWhatItWrites) {
    const SiteRule rule = fullRule();
    SiteRule back = SiteRule::fromJson(rule.toJson());
    // The legacy rule is not written, so it cannot come back; the next line restores it to let the
    // comparison cover all other fields.
    EXPECT_FALSE(back.discoverRule);
    back.discoverRule = rule.discoverRule;
    EXPECT_EQ(back, rule);
}

TEST(SiteRule, LenientReader) {
    const auto clock = fixedClock();
    struct Case {
        const char* json;
        std::function<void(const SiteRule&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"createTime":"1700","modifiedTime":1e3,"level":1.5,"enable":"true"})",
         [](const SiteRule& r) {
             // A number inside a text is not converted, and `1e3` counts as a floating value
             // although it is whole. Both times fall back to the clock, and the level 1.5 falls
             // back to 0 without being rounded.
             EXPECT_EQ(r.createTime, nowMs);
             EXPECT_EQ(r.modifiedTime, nowMs);
             EXPECT_EQ(r.level, 0);
             EXPECT_EQ(r.enable, true);
         }},
        {R"({"siteId":12,"siteName":["x"]})",
         [](const SiteRule& r) {
             ASSERT_TRUE(r.siteId);
             // A UUID has 36 characters, so the number 12 was replaced by a new id. `siteName` has
             // no default and stays unset.
             EXPECT_EQ(r.siteId->size(), 36);
             EXPECT_FALSE(r.siteName);
         }},
        {R"({"searchRule":"text","detailRule":5,"chapterRule":null,"recommendRule":{"title":1,"list":"l"}})",
         [](const SiteRule& r) {
             // A text or a number in place of a nested rule gives an empty rule, whereas null
             // gives none. Inside a nested rule a wrong value costs only that one field: `title`
             // is lost and `list` stays.
             EXPECT_EQ(r.searchRule, SearchRule{});
             EXPECT_EQ(r.detailRule, DetailRule{});
             EXPECT_FALSE(r.chapterRule);
             EXPECT_EQ(r.recommendRule, RecommendRule{.list = QStringLiteral("l")});
         }},
        {R"({"siteName":"s"})",
         [](const SiteRule& r) {
             // A read without tabs gives an empty list, unlike `copyWith`, which leaves an unset
             // list unset.
             ASSERT_TRUE(r.discoverRules);
             EXPECT_TRUE(r.discoverRules->empty());
         }},
        {R"({"discoverRules":"none"})",
         [](const SiteRule& r) { EXPECT_EQ(r.discoverRules, std::vector<DiscoverRule>{}); }},
        {R"({"discoverRules":[{"name":"a","index":"1","searchRule":{"displayType":3}}],)"
         R"("discoverRule":{"title":"old","moreKeys":"{\"list\":[{\"requestFilters\":[]}]}"}})",
         [](const SiteRule& r) {
             // Tabs that are present win: the legacy rule next to them holds a group of its own,
             // yet no second tab is made from it. It is still read into its own field.
             ASSERT_EQ(r.discoverRules->size(), 1u);
             EXPECT_EQ(r.discoverRules->front(),
                       (DiscoverRule{.name = QStringLiteral("a"), .searchRule = SearchRule{.displayType = 3}}));
             ASSERT_TRUE(r.discoverRule);
             EXPECT_EQ(r.discoverRule->title, QStringLiteral("old"));
         }},
        {R"({"discoverRule":[{"name":"x"},{"name":"y","index":1}]})",
         [](const SiteRule& r) {
             // A list under the old member name is taken as the tabs themselves. The legacy field
             // then holds an empty rule and is not unset.
             ASSERT_EQ(r.discoverRules->size(), 2u);
             EXPECT_EQ((*r.discoverRules)[1].index, 1);
             EXPECT_EQ(r.discoverRule, SearchRule{});
         }},
        // 2^63 and beyond fit no integer of a rule: absent, never wrapped to a negative value; 2^63 - 1 stays.
        {R"({"createTime":9223372036854775808,"level":18446744073709551615,"topTime":9223372036854775807,)"
         R"("searchRule":{"displayType":9223372036854775808}})",
         [](const SiteRule& r) {
             EXPECT_EQ(r.createTime, nowMs);
             EXPECT_EQ(r.level, 0);
             EXPECT_EQ(r.topTime, INT64_MAX);
             ASSERT_TRUE(r.searchRule);
             EXPECT_FALSE(r.searchRule->displayType);
         }},
        {R"({"contentRule":{"preLoad":false,"content":7}})",
         [](const SiteRule& r) { EXPECT_EQ(r.contentRule, ContentRule{.preLoad = false}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(SiteRule::fromJson(parse(c.json)));
    }
}

TEST(SiteRule, UnreadableTabsFailTheWholeRead) {
    // Tabs are stricter than the rest of the rule. A text as the `searchRule` of a tab throws,
    // although the same text in the rule's own `searchRule` gives an empty rule, and a single bad
    // entry fails the good ones with it.
    for (const char* json : {
             R"({"discoverRules":[{"name":"a"},3]})",
             R"({"discoverRules":[{"searchRule":"text"}]})",
             R"({"discoverRule":[null]})",
             R"([])",
         }) {
        SCOPED_TRACE(json);
        EXPECT_ANY_THROW(SiteRule::fromJson(parse(json)));
    }
}

TEST(SiteRule, LockedRuleRoundTripsThroughItsEnvelope) {
    SiteRule rule = fullRule();
    // Quotes and characters outside ASCII check that escaping and UTF-8 survive encryption and
    // decryption.
    rule.passWord = QStringLiteral("密码 \"1\"");
    const Json locked = rule.toJson();
    EXPECT_EQ(keysOf(locked), (std::vector<std::string>{"encrypt", "siteName", "data"}));
    EXPECT_EQ(locked["encrypt"], 1);
    EXPECT_EQ(locked["siteName"], "siteName");
    EXPECT_EQ(rule.toString(), JsonText::dumpQ(locked));

    // The payload is the header and the ciphertext of the plain JSON text, password included.
    const auto raw = QByteArray::fromBase64(QByteArray::fromStdString(locked["data"].get<std::string>()));
    // `@header:v1` is 10 bytes long and not encrypted, so it has to come off before decryption.
    const QByteArray deciphered =
        Xxtea::decrypt(QByteArrayView(raw).sliced(10), QByteArrayView(BuildSettings::ruleKeyB));
    const Json inner = JsonText::parse(QByteArrayView(deciphered));
    EXPECT_EQ(inner["passWord"], "密码 \"1\"");
    // The ciphertext consists of 4-byte words: the plain length rounded up to whole words, plus
    // one. For 5 plain bytes that is (5 + 3) / 4 + 1 = 3 words, or 12 bytes, and 22 with the
    // header.
    EXPECT_EQ(raw.size(), 10 + 4 * ((deciphered.size() + 3) / 4 + 1));
    EXPECT_EQ(raw.left(10), QByteArray("@header:v1"));

    SiteRule back = SiteRule::fromJson(locked);
    // The payload is the plain JSON, which leaves out the legacy rule just as an unlocked write
    // does. The password does come back, because it is inside the payload.
    back.discoverRule = rule.discoverRule;
    EXPECT_EQ(back, rule);

    rule.passWord = QStringLiteral("");
    EXPECT_FALSE(rule.toJson().contains("encrypt"));
}

TEST(SiteRule, EnvelopeMarkAndUncheckedHeader) {
    // The header differs in case and version but is still 10 bytes long, and the envelope must
    // open all the same.
    const QByteArray data = envelopeData(QByteArrayView(R"({"siteName":"内","siteId":"i"})"), "@HEADER:v9");
    // The mark counts when it is present and not null, whatever its value: `0`, `false` and `{}`
    // open the envelope too. The name inside then replaces the one outside.
    for (const char* mark : {"0", "false", "\"yes\"", "{}"}) {
        SCOPED_TRACE(mark);
        Json object = envelope(data.toStdString());
        object["encrypt"] = parse(mark);
        object["siteName"] = "外";
        EXPECT_EQ(SiteRule::fromJson(object).siteName, QStringLiteral("内"));
    }
    // The opened rule is not examined for a second envelope.
    const QByteArray nested = envelopeData(QByteArrayView(R"({"encrypt":1,"siteName":"二"})"));
    EXPECT_EQ(SiteRule::fromJson(envelope(nested.toStdString())).siteName, QStringLiteral("二"));

    // A null mark means a plain rule, and `data` is then ignored even though it could not be
    // opened.
    Json plain = parse(R"({"encrypt":null,"siteName":"外","data":"x"})");
    EXPECT_EQ(SiteRule::fromJson(plain).siteName, QStringLiteral("外"));
}

TEST(SiteRule, BadEnvelopesFailWithoutAnswer) {
    {
        // The spy lives only in this block, so the damaged envelopes further down add nothing to
        // the messages compared here.
        ToastSpy toasts;
        for (const char* json : {R"({"encrypt":1})", R"({"encrypt":1,"data":null})"}) {
            // Catching by hand allows the message to be compared, and `ADD_FAILURE` reports the
            // case where nothing is thrown.
            try {
                SiteRule::fromJson(parse(json));
                ADD_FAILURE() << json;
            } catch (const SiteRuleError& error) {
                EXPECT_STREQ(error.what(), "加密数据不存在");
            }
        }
        // Each failure is shown to the user once as well as thrown, with the same text.
        EXPECT_EQ(toasts.messages, (QStringList{QStringLiteral("加密数据不存在"), QStringLiteral("加密数据不存在")}));
    }

    const QByteArray good = envelopeData(QByteArrayView(R"({"siteName":"ok"})"));
    QByteArray raw = QByteArray::fromBase64(good);
    QByteArray flipped = raw;
    // XXTEA mixes all words of the block, so one flipped bit garbles the decrypted text well
    // beyond a single character.
    flipped[raw.size() - 1] = char(flipped[raw.size() - 1] ^ 0x40);
    // Such depth must end in an exception and must not exhaust the stack, so a recursive parser
    // without a limit would not do.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The cases stop at different stages: the type of `data`, base64, decryption, UTF-8, JSON, and
    // the demand for an object at the top. The truncated one loses exactly 4 bytes, so its length
    // is still a whole number of words and does not give it away.
    const std::vector<std::pair<const char*, Json>> cases = {
        {"number", Json(5)},
        {"not base64", Json("@@@@")},
        {"header only", Json(QByteArray("@header:v1").toBase64().toStdString())},
        {"truncated", Json(raw.left(raw.size() - 4).toBase64().toStdString())},
        {"one byte off", Json(flipped.toBase64().toStdString())},
        {"not UTF-8", Json(envelopeData(QByteArrayView("{\"siteName\":\"\xc3\x28\"}")).toStdString())},
        {"not JSON", Json(envelopeData(QByteArrayView("{\"siteName\":")).toStdString())},
        {"not an object", Json(envelopeData(QByteArrayView("[1]")).toStdString())},
        {"deeply nested", Json(envelopeData(QByteArrayView(deep)).toStdString())},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(SiteRule::fromJson(envelope(data)));
    }
    // The undamaged text must open, which shows that the cases above fail through their damage and
    // not through the way the helper builds them.
    EXPECT_EQ(SiteRule::fromJson(envelope(good.toStdString())).siteName, QStringLiteral("ok"));
}

TEST(SiteRule, LegacyDiscoverRuleBecomesTabs) {
    // The null between the groups makes no tab and uses up no number, so the second group gets
    // index 1. Its filters are given as plain text, which the conversion has to accept as well as
    // a list.
    const char* twoGroups =
        R"({"list":[{"title":"小说","requestFilters":[{"key":"sort","items":[{"title":"新","value":"new"}]}]},)"
        R"(null,{"title":"漫画","requestFilters":"area\n全部::"}]})";
    SearchRule legacy{
        .requestUrl = QStringLiteral("@js:return params.tabIndex+'/'+page"),
        .title = QStringLiteral("$.t"),
        .moreKeys = QString::fromUtf8(twoGroups),
    };
    auto tabs = convertLegacyDiscoverRule(legacy);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].name, QStringLiteral("小说"));
    EXPECT_EQ(tabs[1].index, 1);
    // The script reads `params.tabIndex`, so each tab sets its own number in a line placed
    // straight after the `@js:` prefix, ahead of the code that uses it.
    EXPECT_EQ(tabs[1].searchRule->requestUrl,
              QStringLiteral("@js:\nparams.tabIndex = 1;\nreturn params.tabIndex+'/'+page"));
    // Each tab keeps the filters of its own group only, and the group title becomes the tab name.
    // The default `value` is added from the first choice, here `new`.
    EXPECT_EQ(
        tabs[0].searchRule->moreKeys,
        QStringLiteral(R"({"requestFilters":[{"items":[{"title":"新","value":"new"}],"key":"sort","value":"new"}]})"));
    // The plain text `全部::` has an empty value, which is kept as the default and not dropped.
    EXPECT_EQ(
        tabs[1].searchRule->moreKeys,
        QStringLiteral(R"({"requestFilters":[{"items":[{"title":"全部","value":""}],"key":"area","value":""}]})"));
    EXPECT_EQ(tabs[0].searchRule->title, QStringLiteral("$.t"));

    // Read through the rule reader, the point of the pattern matches any character.
    const SiteRule rule =
        SiteRule::fromJson(Json{{"discoverRule", {{"requestUrl", "@js:params_tabIndex"}, {"moreKeys", twoGroups}}}});
    ASSERT_EQ(rule.discoverRules->size(), 2u);
    EXPECT_EQ((*rule.discoverRules)[0].searchRule->requestUrl,
              QStringLiteral("@js:\nparams.tabIndex = 0;\nparams_tabIndex"));
    // The conversion changes the tabs alone; the legacy rule keeps its address as it was read.
    EXPECT_EQ(rule.discoverRule->requestUrl, QStringLiteral("@js:params_tabIndex"));

    // The line is added only when the address both starts with `@js:` and mentions the index. The
    // first address has just the mention and the second just the prefix, so both stay unchanged.
    for (const char* url : {"/list/{{tabIndex}}?params.tabIndex", "@js:return page"}) {
        legacy.requestUrl = QString::fromUtf8(url);
        for (const auto& tab : convertLegacyDiscoverRule(legacy))
            EXPECT_EQ(tab.searchRule->requestUrl, legacy.requestUrl);
    }
    legacy.requestUrl.reset();
    // An unset address becomes an empty text in the tab and does not stay unset.
    EXPECT_EQ(convertLegacyDiscoverRule(legacy).at(0).searchRule->requestUrl, QStringLiteral(""));

    // Unreadable input gives no tabs and no exception, unlike a bad entry in `discoverRules`. It
    // is all or nothing: in the first case an object comes before the `3`, yet no tab is made from
    // it.
    for (const char* moreKeys : {R"({"list":[{"title":"a","requestFilters":[]},3]})", "not json", "[1]", "", "null",
                                 R"({"list":[{"requestFilters":[{"items":[]}]}]})", R"({"list":"x"})"}) {
        SCOPED_TRACE(moreKeys);
        legacy.moreKeys = QString::fromUtf8(moreKeys);
        EXPECT_TRUE(convertLegacyDiscoverRule(legacy).empty());
    }
}

TEST(SiteRule, MagnetRuleEmbedsTitleAndAddressAsLiterals) {
    // Quotes, a backslash, a line break and a closing tag would each upset a script if pasted in
    // raw, so they have to arrive as data.
    const QString title = QStringLiteral("a\"b\\c\nd'</e>");
    const QString url = QStringLiteral("magnet:?xt=urn:btih:1&dn=\"x\"");
    const SiteRule rule = SiteRule::magnetRule(title, url);
    EXPECT_EQ(rule.siteId, QStringLiteral("magnet"));
    EXPECT_EQ(rule.siteName, QStringLiteral("磁力解析"));
    EXPECT_EQ(rule.enable, true);
    EXPECT_EQ(rule.siteType, 0);
    ASSERT_TRUE(rule.chapterRule && rule.contentRule);
    // This is the text `null`, not an unset address.
    EXPECT_EQ(rule.chapterRule->requestUrl, QStringLiteral("null"));
    EXPECT_EQ(rule.chapterRule->title, QStringLiteral("$.title"));
    EXPECT_EQ(rule.chapterRule->url, QStringLiteral("$.url"));
    EXPECT_EQ(*rule.contentRule, (ContentRule{.requestUrl = QStringLiteral("null"),
                                              .content = QStringLiteral("@js:return params.queryInfo.url"),
                                              .preLoad = true}));

    // The script must be one call around one literal. Cutting off the prefix and the last two
    // characters, `);`, leaves just that literal.
    const QString list = *rule.chapterRule->list;
    const QString prefix = QStringLiteral("@js:return JSON.stringify(");
    ASSERT_TRUE(list.startsWith(prefix) && list.endsWith(QStringLiteral(");")));
    // The title contains a line break, which must appear in the script as an escape, since a raw
    // one would end the line inside a string literal.
    EXPECT_FALSE(list.contains(QLatin1Char('\n')));
    // The literal has to be valid JSON as well as script, and the checks below show that both
    // texts come back unchanged.
    const Json literal = JsonText::parse(list.mid(prefix.size(), list.size() - prefix.size() - 2));
    EXPECT_EQ(FieldJson::textOf(literal["title"]), title);
    EXPECT_EQ(FieldJson::textOf(literal["url"]), url);
}

TEST(SiteRule, CodesAndEnumerations) {
    // The code 5 and an unset code share the fallback label and page, so callers need no check of
    // their own before asking.
    const std::vector<std::tuple<Int, const char*, const char*>> types = {
        {0, "图片", "/manga"},
        {1, "音频", "/audio"},
        {2, "视频", "/video"},
        {3, "RSS", "/rss"},
        {4, "文字", "/novel"},
        {5, "未知", "/empty"},
        {std::nullopt, "未知", "/empty"},
    };
    for (const auto& [code, label, page] : types) {
        EXPECT_EQ(SiteType::label(code), QString::fromUtf8(label));
        EXPECT_EQ(SiteType::page(code), QString::fromUtf8(page));
    }
    // Rules hold the display type as a plain integer, so renumbering the enumerators would change
    // how existing rules are shown.
    EXPECT_EQ(DisplayType(2), DisplayType::grid1);
    EXPECT_EQ(displayTypeLabel(DisplayType::grid1), QStringLiteral("网格双列"));
    EXPECT_EQ(displayTypeLabel(DisplayType::gridAuto2), QStringLiteral("网格自适应-宽图"));
    // `toString` gives the type and enumerator name, while the label functions give the Chinese
    // text.
    EXPECT_EQ(toString(DisplayType::gridAuto), QStringLiteral("DisplayType.gridAuto"));
    EXPECT_EQ(OrderType(0), OrderType::last);
    EXPECT_EQ(orderTypeLabel(OrderType::add), QStringLiteral("加入时间"));
    EXPECT_EQ(toString(OrderType::add), QStringLiteral("OrderType.add"));
}
