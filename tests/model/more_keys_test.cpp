/*
 * Runs checks on filter groups: reading them from plain text and from JSON, writing them out, and
 * reducing them to a map of selected values. The `parse` and `filter` helpers build the inputs and
 * the expected results. The plain text form also matters to the JSON tests, because
 * `requestFilters` may be a string in that form instead of a list.
 */
#include "model/more_keys.h"

#include "model/field_json.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char* text) { return JsonText::parse(QByteArrayView(text)); }

RequestFilters filter(const char* key, std::vector<std::pair<const char*, const char*>> choices) {
    RequestFilters f;
    f.key = QString::fromUtf8(key);
    for (const auto& [title, value] : choices)
        f.items.push_back(Items{QString::fromUtf8(title), QString::fromUtf8(value)});
    // The default is the value of the first choice, as the parsers are expected to set it;
    // `front()` needs at least one choice.
    f.value = f.items.front().value;
    return f;
}

}  // namespace

TEST(MoreKeys, PlainTextFilters) {
    struct Case {
        const char* text;
        std::vector<RequestFilters> expected;
    };
    // A line without `::` sets the key for the choices after it, and the nearest one wins:
    // `a\nb\nx::1\ny::2` gives the key `b`. Choices with no key line go to `filter`. Text past a
    // second `::` is dropped, so `t::v::w` gives `v`, while a trailing `\r` stays in the value.
    // Repeating the key `sort` adds to the same filter.
    const std::vector<Case> cases = {
        {"a::1\nb::2", {filter("filter", {{"a", "1"}, {"b", "2"}})}},
        {"type\nx::1\ny::2", {filter("type", {{"x", "1"}, {"y", "2"}})}},
        {"k\nt::v::w", {filter("k", {{"t", "v"}})}},
        {"a\nb\nx::1\ny::2", {filter("b", {{"x", "1"}, {"y", "2"}})}},
        {"sort\n最新::new\n最热::hot\n\narea\n全部::",
         {filter("sort", {{"最新", "new"}, {"最热", "hot"}}), filter("area", {{"全部", ""}})}},
        {"sort\na::1\nsort\nb::2\n\nk\nc::3", {filter("sort", {{"a", "1"}, {"b", "2"}}), filter("k", {{"c", "3"}})}},
        {"a::1\r", {filter("filter", {{"a", "1\r"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePlainFilters(QString::fromUtf8(c.text)), c.expected);
    }
    // A key line with no choices after it, empty text and text ending in a line break fail the
    // whole parse, even when earlier lines are good.
    for (const char* bad : {"x::1\ny::2\ntype", "no separator", "", "a::1\n", "k\na::1\n\nonlykey", "a::1\n\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parsePlainFilters(QString::fromUtf8(bad)), FilterError);
    }
    EXPECT_THROW(getFilters({}, QStringLiteral("k")), FilterError);
}

TEST(MoreKeys, JsonReaders) {
    // Null entries are skipped in both lists, so three filters give two and four items give three.
    // An integer value becomes text, `5` to `"5"`, but a boolean or a fraction becomes the text
    // `null`, and a title that is no text is left unset.
    const ListFilters group = ListFilters::fromJson(
        parse(R"({"title":"t","wrapLayout":true,"requestFilters":[null,{"key":"k","items":[{"title":"a","value":5},)"
              R"({"value":true},{"title":2,"value":1.5},null]},{"items":[{"value":"x"}],"key":3}]})"));
    EXPECT_EQ(group.title, QStringLiteral("t"));
    EXPECT_EQ(group.wrapLayout, true);
    ASSERT_EQ(group.requestFilters.size(), 2u);
    const auto& first = group.requestFilters[0];
    EXPECT_EQ(first.items, (std::vector<Items>{{QStringLiteral("a"), QStringLiteral("5")},
                                               {std::nullopt, QStringLiteral("null")},
                                               {std::nullopt, QStringLiteral("null")}}));
    EXPECT_EQ(first.value, QStringLiteral("5"));
    EXPECT_FALSE(group.requestFilters[1].key);

    // A number in place of the list means no filters, but a text is parsed as plain filters. That
    // is why `"k"`, a key without choices, is among the failing inputs below.
    EXPECT_TRUE(ListFilters::fromJson(parse(R"({"requestFilters":5,"wrapLayout":"yes"})")).requestFilters.empty());
    EXPECT_FALSE(ListFilters::fromJson(parse(R"({"wrapLayout":"yes"})")).wrapLayout);
    for (const char* bad : {R"({"requestFilters":[{"items":[]}]})", R"({"requestFilters":[{"key":"k"}]})",
                            R"({"requestFilters":[{"items":{}}]})", R"({"requestFilters":[{"items":[1]}]})",
                            R"({"requestFilters":[2]})", R"({"requestFilters":"k"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ListFilters::fromJson(parse(bad)), FilterError);
    }

    EXPECT_EQ(ItemMoreKeys::fromJson(Json()), ItemMoreKeys{});
    EXPECT_FALSE(ItemMoreKeys::fromJson(parse(R"({"list":"x"})")).list);
    // The null entry is skipped, but an entry of another type, such as `"g"` below, fails the
    // whole list.
    EXPECT_EQ(ItemMoreKeys::fromJson(parse(R"({"list":[null,{"title":"g"}]})")).list->size(), 1u);
    EXPECT_THROW(ItemMoreKeys::fromJson(parse(R"({"list":[{},"g"]})")), FilterError);
}

TEST(MoreKeys, Writers) {
    const RequestFilters f = filter("k", {{"a", "1"}});
    EXPECT_EQ(JsonText::dump(f.toJson()), R"({"items":[{"title":"a","value":"1"}],"key":"k","value":"1"})");
    EXPECT_EQ(Items{}.toString(), QStringLiteral(R"({"title":null,"value":null})"));
    const ListFilters group{QStringLiteral("g"), true, {f}};
    EXPECT_EQ(JsonText::dump(group.toJson()),
              R"({"title":"g","serializeReq":[{"items":[{"title":"a","value":"1"}],"key":"k","value":"1"}]})");
    // Filters are written under `serializeReq` and read from `requestFilters`, so written groups
    // come back without them.
    EXPECT_TRUE(ListFilters::fromJson(group.toJson()).requestFilters.empty());
    EXPECT_EQ(JsonText::dump(ItemMoreKeys{std::vector{ListFilters{}}, std::nullopt}.toJson()),
              R"({"list":[{"title":null,"serializeReq":[]}],"isWarp":null})");

    EXPECT_EQ(JsonText::dump(DetailItem{.title = QStringLiteral("书")}.toJson()), R"({"title":"书"})");
    // The fourth value is empty and therefore has no member in the output.
    const DetailItem all{QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("g"), QStringLiteral(""),
                         QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("u")};
    EXPECT_EQ(JsonText::dump(all.toJson()),
              R"({"title":"t","desc":"d","tags":"g","author":"a","cover":"c","detailUrl":"u"})");
}

TEST(MoreKeys, ConvertFilters) {
    using Selected = SelectedFilters;
    const auto text = [](const char* s) { return QString::fromUtf8(s); };
    EXPECT_EQ(convertFilters(text("  \n ")), Selected{});
    EXPECT_EQ(convertFilters(text("[1]")), Selected{});
    EXPECT_EQ(convertFilters(text(R"({"title":"x"})")), Selected{});
    EXPECT_EQ(convertFilters(text(R"({"requestFilters":null})")), Selected{});
    EXPECT_THROW(convertFilters(text("{not json}")), JsonText::ParseError);
    EXPECT_THROW(convertFilters(text(R"({"requestFilters":[{"items":[{"value":"1"}]}]})")), FilterError);

    // A key given twice keeps the later value, so `a` ends as `2`. A choice without a value
    // selects the text `null`. Blanks around the JSON are ignored.
    const Selected selected = convertFilters(
        text(R"(  {"requestFilters":[{"key":"a","items":[{"value":"1"}]},{"key":"b","items":[{"title":"t"}]},)"
             R"({"key":"a","items":[{"value":"2"}]}]} )"));
    EXPECT_EQ(selected,
              (Selected{{QStringLiteral("a"), QStringLiteral("2")}, {QStringLiteral("b"), QStringLiteral("null")}}));
    EXPECT_EQ(convertFilters(text(R"({"requestFilters":"sort\n新::new"})")),
              (Selected{{QStringLiteral("sort"), QStringLiteral("new")}}));
}
