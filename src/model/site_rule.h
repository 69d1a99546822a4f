// A site rule (SiteRule) and its six sub-rules: what the rule engine needs to search, list and read one web site.
#pragma once
#include "model/field.h"
#include "utils/json.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

// A rule JSON that cannot be read, or a rule that cannot be stored.
class SiteRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the six sub-rules share: a copy, and the JSON form of their table
// without null values and empty texts, read leniently.
template <class Rule>
struct SubRule {  // NOLINT(bugprone-crtp-constructor-accessibility): the sub-rules are built as aggregates
    Rule copyWith() const { return static_cast<const Rule&>(*this); }
    Json toJson() const;
    static Rule fromJson(const Json& object);

    bool operator==(const SubRule&) const = default;
};

// How to search the site. Every text is a rule text of the engine.
struct SearchRule : SubRule<SearchRule> {
    static constexpr std::string_view schemaName = "SearchRule";

    Text requestUrl;
    Text list;
    Text title;
    Text author;
    Text cover;
    Text tags;
    Text desc;
    Text lastChapter;
    Text detailUrl;
    Text moreKeys;  // the step's filters, in the forms of model/more_keys.h
    Text jsParse;
    Int displayType;  // an index into DisplayType
    Text nextUrl;

    // The given, non-null arguments replace the copy's values.
    struct Changes {
        Text moreKeys;
        Text requestUrl;
    };
    SearchRule copyWith(const Changes& changes = {}) const;

    bool operator==(const SearchRule&) const = default;
};

// How to list the site's recommendations.
struct RecommendRule : SubRule<RecommendRule> {
    static constexpr std::string_view schemaName = "RecommendRule";

    Text requestUrl;
    Text list;
    Text title;
    Text author;
    Text cover;
    Text tags;
    Text desc;
    Text detailUrl;
    Text moreKeys;
    Text jsParse;
    Text nextUrl;

    QString toString() const;  // its JSON text

    bool operator==(const RecommendRule&) const = default;
};

// How to read a work's detail page.
struct DetailRule : SubRule<DetailRule> {
    static constexpr std::string_view schemaName = "DetailRule";

    Text requestUrl;
    Text title;
    Text cover;
    Text tags;
    Text author;
    Text desc;
    Text url;  // the work's detail address
    Text moreKeys;
    Text jsParse;

    bool operator==(const DetailRule&) const = default;
};

// How to list a work's chapters, in one or several roads.
struct ChapterRule : SubRule<ChapterRule> {
    static constexpr std::string_view schemaName = "ChapterRule";

    Text requestUrl;
    Text list;
    Text title;
    Text url;  // each chapter's address
    Text nextUrl;
    Text updateTime;
    Text moreKeys;
    Text jsParse;
    Text roads;
    Text roadName;

    bool operator==(const ChapterRule&) const = default;
};

// How to extract a chapter's content.
struct ContentRule : SubRule<ContentRule> {
    static constexpr std::string_view schemaName = "ContentRule";

    Text requestUrl;
    Text content;
    Text nextUrl;
    Text moreKeys;
    Text jsParse;
    Bool preLoad;  // load the next chapter's content ahead

    bool operator==(const ContentRule&) const = default;
};

// One discover (category) tab.
struct DiscoverRule : SubRule<DiscoverRule> {
    static constexpr std::string_view schemaName = "DiscoverRule";

    Text name;
    Int index;                             // the tab's position
    std::optional<SearchRule> searchRule;  // its moreKeys hold the tab's filters

    // Throws SiteRuleError when "searchRule" is present but no object.
    static DiscoverRule fromJson(const Json& object);

    bool operator==(const DiscoverRule&) const = default;
};

using DiscoverRules = std::optional<std::vector<DiscoverRule>>;

// One web site, as the user imported or wrote it. A new rule is made by create(),
// which applies the constructor's defaults; `SiteRule{}` has every field unset.
struct SiteRule {
    static constexpr std::string_view schemaName = "SiteRule";

    Text siteName;
    Text siteId;  // the rule's identity; the store derives recordId() from it
    Int createTime;
    Int modifiedTime;
    Text host;
    Text icon;
    Int level;            // higher levels come first in rule lists
    Bool enable;          // unset counts as enabled
    Text httpHeaders;     // JSON object text of the request headers
    Text coverDecryptJs;  // non-blank: covers of the site are decoded by this script
    Text desc;
    Text loginUrl;
    Text version;
    Int siteType;   // see SiteType
    Text loadJs;    // run once when the rule's script engine starts
    Int topTime;    // when the user pinned it; unset when not pinned
    Text passWord;  // non-empty: the JSON form is the locked envelope
    Bool switchLongPressWithList;
    Bool switchNetworkAdapter;  // false: the default transport
    std::optional<SearchRule> searchRule;
    std::optional<SearchRule> discoverRule;  // legacy single discover rule: read and stored, never written to JSON
    DiscoverRules discoverRules;
    std::optional<DetailRule> detailRule;
    std::optional<ChapterRule> chapterRule;
    std::optional<ContentRule> contentRule;
    std::optional<RecommendRule> recommendRule;

    // The constructor: the given fields, then defaults for those still unset.
    static SiteRule create(SiteRule fields = {});
    void applyDefaults();
    void afterRead() { applyDefaults(); }

    // A copy through the constructor without the legacy discoverRule; the
    // given, non-null arguments replace the copy's values.
    struct Changes {
        Int createTime;
        Text desc;
        Bool enable;
        Int modifiedTime;
        Text siteId;
        Text siteName;
    };
    SiteRule copyWith(const Changes& changes = {}) const;

    // The stored identifier: recordIdHash of siteId alone. Throws SiteRuleError without a siteId.
    std::int64_t recordId() const;

    bool isLocked() const { return passWord && !passWord->isEmpty(); }

    // The rule's members, or for a locked rule its envelope {"encrypt","siteName","data"}.
    Json toJson() const;
    // Reads plain rules and envelopes (after the toast "加密数据不存在" when the
    // envelope has no data). Throws SiteRuleError, JsonText::ParseError or
    // Xxtea::Error on unusable input; nothing else is touched.
    static SiteRule fromJson(const Json& object);
    QString toString() const;  // the JSON text of toJson()

    // The pseudo-rule that plays one magnet stream; never stored.
    static SiteRule magnetRule(const QString& title, const QString& url);

    bool operator==(const SiteRule&) const = default;
};

// The tabs made from a legacy discover rule whose moreKeys hold a tab list;
// none when that list cannot be read.
std::vector<DiscoverRule> convertLegacyDiscoverRule(const SearchRule& legacy);

// Site type codes, carried by rules and works.
namespace SiteType {
inline constexpr std::int64_t comic = 0;
inline constexpr std::int64_t audio = 1;
inline constexpr std::int64_t video = 2;
inline constexpr std::int64_t rss = 3;
inline constexpr std::int64_t novel = 4;

QString label(Int code);  // the rule editor's label; "未知" for any other code
QString page(Int code);   // the route that opens a work of this type; "/empty" for any other code
}  // namespace SiteType

// Layouts of a result list; records store the index.
enum class DisplayType { list, list2, grid1, grid2, grid3, grid4, gridAuto, gridAuto2 };

inline constexpr std::array<std::string_view, 8> displayTypeNames{"list",  "list2", "grid1",    "grid2",
                                                                  "grid3", "grid4", "gridAuto", "gridAuto2"};
QString displayTypeLabel(DisplayType type);
QString toString(DisplayType type);  // "DisplayType.gridAuto"

// Orders of the favourites shelf; the settings store the index.
enum class OrderType { last, update, add };

inline constexpr std::array<std::string_view, 3> orderTypeNames{"last", "update", "add"};
QString orderTypeLabel(OrderType type);
QString toString(OrderType type);  // "OrderType.add"

// Table order is JSON member order.
template <>
inline const auto fieldsOf<SearchRule> = std::tuple{
    Field{"requestUrl", &SearchRule::requestUrl},
    Field{"list", &SearchRule::list},
    Field{"title", &SearchRule::title},
    Field{"author", &SearchRule::author},
    Field{"cover", &SearchRule::cover},
    Field{"tags", &SearchRule::tags},
    Field{"desc", &SearchRule::desc},
    Field{"lastChapter", &SearchRule::lastChapter},
    Field{"detailUrl", &SearchRule::detailUrl},
    Field{"moreKeys", &SearchRule::moreKeys},
    Field{"jsParse", &SearchRule::jsParse},
    Field{"nextUrl", &SearchRule::nextUrl},
    Field{"displayType", &SearchRule::displayType},
};

template <>
inline const auto fieldsOf<RecommendRule> = std::tuple{
    Field{"requestUrl", &RecommendRule::requestUrl},
    Field{"list", &RecommendRule::list},
    Field{"title", &RecommendRule::title},
    Field{"author", &RecommendRule::author},
    Field{"cover", &RecommendRule::cover},
    Field{"tags", &RecommendRule::tags},
    Field{"desc", &RecommendRule::desc},
    Field{"detailUrl", &RecommendRule::detailUrl},
    Field{"moreKeys", &RecommendRule::moreKeys},
    Field{"jsParse", &RecommendRule::jsParse},
    Field{"nextUrl", &RecommendRule::nextUrl},
};

template <>
inline const auto fieldsOf<DetailRule> = std::tuple{
    Field{"requestUrl", &DetailRule::requestUrl},
    Field{"title", &DetailRule::title},
    Field{"cover", &DetailRule::cover},
    Field{"tags", &DetailRule::tags},
    Field{"author", &DetailRule::author},
    Field{"desc", &DetailRule::desc},
    Field{"url", &DetailRule::url},
    Field{"moreKeys", &DetailRule::moreKeys},
    Field{"jsParse", &DetailRule::jsParse},
};

// "updateTime" comes before "nextUrl", unlike the declaration.
template <>
inline const auto fieldsOf<ChapterRule> = std::tuple{
    Field{"requestUrl", &ChapterRule::requestUrl}, Field{"list", &ChapterRule::list},
    Field{"title", &ChapterRule::title},           Field{"url", &ChapterRule::url},
    Field{"updateTime", &ChapterRule::updateTime}, Field{"nextUrl", &ChapterRule::nextUrl},
    Field{"moreKeys", &ChapterRule::moreKeys},     Field{"jsParse", &ChapterRule::jsParse},
    Field{"roads", &ChapterRule::roads},           Field{"roadName", &ChapterRule::roadName},
};

template <>
inline const auto fieldsOf<ContentRule> = std::tuple{
    Field{"requestUrl", &ContentRule::requestUrl}, Field{"content", &ContentRule::content},
    Field{"nextUrl", &ContentRule::nextUrl},       Field{"moreKeys", &ContentRule::moreKeys},
    Field{"jsParse", &ContentRule::jsParse},       Field{"preLoad", &ContentRule::preLoad},
};

template <>
inline const auto fieldsOf<DiscoverRule> = std::tuple{
    Field{"name", &DiscoverRule::name},
    Field{"index", &DiscoverRule::index},
    Field{"searchRule", &DiscoverRule::searchRule, KeptWhenEmpty},
};

template <>
inline const auto fieldsOf<SiteRule> = std::tuple{
    Field{"siteName", &SiteRule::siteName, Indexed},
    Field{"siteId", &SiteRule::siteId, Indexed},
    Field{"createTime", &SiteRule::createTime},
    Field{"modifiedTime", &SiteRule::modifiedTime},
    Field{"host", &SiteRule::host},
    Field{"icon", &SiteRule::icon},
    Field{"coverDecryptJs", &SiteRule::coverDecryptJs},
    Field{"level", &SiteRule::level, 0, std::int64_t(0)},
    Field{"httpHeaders", &SiteRule::httpHeaders},
    Field{"desc", &SiteRule::desc, Indexed},
    Field{"enable", &SiteRule::enable, 0, true},
    Field{"loadJs", &SiteRule::loadJs},
    Field{"siteType", &SiteRule::siteType, 0, SiteType::comic},
    Field{"loginUrl", &SiteRule::loginUrl},
    Field{"version", &SiteRule::version},
    Field{"topTime", &SiteRule::topTime},
    Field{"passWord", &SiteRule::passWord, Secret | SecretKeptWhenUnreadable},
    Field{"switchLongPressWithList", &SiteRule::switchLongPressWithList, 0, false},
    Field{"switchNetworkAdapter", &SiteRule::switchNetworkAdapter, 0, false},
    Field{"searchRule", &SiteRule::searchRule, KeptWhenEmpty},
    Field{"detailRule", &SiteRule::detailRule},
    Field{"chapterRule", &SiteRule::chapterRule},
    Field{"contentRule", &SiteRule::contentRule},
    Field{"recommendRule", &SiteRule::recommendRule},
    Field{"discoverRules", &SiteRule::discoverRules},
    Field{"discoverRule", &SiteRule::discoverRule, NotWrittenToJson},
};
