/*
 * Converts site rules between JSON and the structs, and builds rules, tabs and labels in code.
 * Reading opens the envelope if there is one, fills the struct through the lenient field reader,
 * then corrects what that reader leaves unset: sub-rules of the wrong type, and tabs that exist
 * only in the legacy "discoverRule". Defaults come last, so given values win. Writing runs the
 * other way and wraps the result when the rule has a passWord. Both directions share the envelope
 * header's length and ruleKey(), so a change to either must fit both.
 */
#include "model/site_rule.h"

#include "model/field_json.h"
#include "model/more_keys.h"
#include "utils/build_settings.h"
#include "utils/clock.h"
#include "utils/hash.h"
#include "utils/random.h"
#include "utils/toast.h"
#include "utils/xxtea.h"

#include <QRegularExpression>

namespace {

constexpr char envelopeHeader[] = "@header:v1";
// sizeof also counts the terminating NUL; without the - 1 the length would be 11 instead of 10,
// and both writing and slicing would be off by a byte.
constexpr qsizetype headerSize = sizeof(envelopeHeader) - 1;

QByteArrayView ruleKey() { return QByteArrayView(BuildSettings::ruleKeyB); }

// The generic reader leaves a sub-rule unset when its member is no object;
// the rule reader gives an empty sub-rule for any non-null value instead.
template <class Rule>
void emptyUnlessObject(const Json& object, const char* name, std::optional<Rule>& out) {
    // A "searchRule" of 5 becomes an empty sub-rule, while a missing or null one stays unset. It
    // has to run after the generic read, whose result it overwrites.
    const auto found = object.find(name);
    if (found != object.end() && !found->is_null() && !found->is_object()) out = Rule{};
}

// Tabs from the legacy "discoverRule", for a rule without "discoverRules".
std::vector<DiscoverRule> legacyTabs(const Json& object) {
    // Accepts two old shapes: an object whose moreKeys hold the tab list, and an array that
    // already holds the tabs. Other values, null included, give an empty list.
    const auto legacy = object.find("discoverRule");
    if (legacy == object.end()) return {};
    if (legacy->is_object()) return convertLegacyDiscoverRule(SearchRule::fromJson(*legacy));
    std::vector<DiscoverRule> tabs;
    if (!legacy->is_array()) return tabs;
    for (const auto& element : *legacy) {
        // One bad element fails the whole rule; it is not skipped.
        if (!element.is_object()) throw SiteRuleError("发现规则格式不正确");
        tabs.push_back(DiscoverRule::fromJson(element));
    }
    return tabs;
}

// Returns the rule object inside the envelope. Missing or null data is the one case that also
// shows a toast; the other failures just throw.
Json openEnvelope(const Json& envelope) {
    const auto data = envelope.find("data");
    if (data == envelope.end() || data->is_null()) {
        Utils::toast(QStringLiteral("加密数据不存在"));
        throw SiteRuleError("加密数据不存在");
    }
    if (!data->is_string()) throw SiteRuleError("加密数据格式不正确");
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data->get_ref<const std::string&>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A payload of exactly the header's length is refused too, since no encrypted bytes would be
    // left after the slice.
    if (!decoded || decoded.decoded.size() <= headerSize) throw SiteRuleError("加密数据格式不正确");
    // The header is not compared: envelopes differ in it and still read.
    const QByteArray plain = Xxtea::decrypt(QByteArrayView(decoded.decoded).sliced(headerSize), ruleKey());
    Json inner = JsonText::parse(QByteArrayView(plain));
    if (!inner.is_object()) throw SiteRuleError("加密数据格式不正确");
    return inner;
}

// JavaScript string literal of a text: JSON's quoting is valid JavaScript.
std::string scriptLiteral(const QString& text) { return JsonText::dump(FieldJson::text(text)); }

}  // namespace

// ---- sub-rules ----

template <class Rule>
Json SubRule<Rule>::toJson() const {
    // The cast is valid because each sub-rule derives from SubRule of itself; it gives the writer
    // the full type, whose field table it needs.
    return FieldJson::write(static_cast<const Rule&>(*this), FieldJson::Drop::NullOrEmptyText);
}

template <class Rule>
Rule SubRule<Rule>::fromJson(const Json& object) {
    Rule rule;
    FieldJson::read(object, rule, FieldJson::Mode::Lenient);
    return rule;
}

// The member bodies above are visible in this source alone, so a new sub-rule type needs its own
// line here or its callers will not link.
template struct SubRule<SearchRule>;
template struct SubRule<RecommendRule>;
template struct SubRule<DetailRule>;
template struct SubRule<ChapterRule>;
template struct SubRule<ContentRule>;
template struct SubRule<DiscoverRule>;

// An unset change keeps the old value, so a field cannot be cleared this way, but an empty text
// does replace it.
SearchRule SearchRule::copyWith(const Changes& changes) const {
    SearchRule copy = *this;
    if (changes.moreKeys) copy.moreKeys = changes.moreKeys;
    if (changes.requestUrl) copy.requestUrl = changes.requestUrl;
    return copy;
}

QString RecommendRule::toString() const { return JsonText::dumpQ(toJson()); }

// Hides the inherited reader to check "searchRule" first; the lenient read would quietly leave a
// wrong type unset. The qualified call below reaches the inherited version and so does not
// recurse.
DiscoverRule DiscoverRule::fromJson(const Json& object) {
    const auto search = object.find("searchRule");
    if (search != object.end() && !search->is_null() && !search->is_object())
        throw SiteRuleError("发现规则的 searchRule 格式不正确");
    return SubRule::fromJson(object);
}

// Makes one tab per filter group. Each tab gets a full copy of the legacy rule, with moreKeys cut
// down to that group's own filters.
std::vector<DiscoverRule> convertLegacyDiscoverRule(const SearchRule& legacy) {
    if (!legacy.moreKeys || legacy.moreKeys->isEmpty()) return {};
    std::vector<ListFilters> groups;
    try {
        const Json parsed = JsonText::parse(*legacy.moreKeys);
        if (!parsed.is_object() && !parsed.is_null()) return {};
        groups = ItemMoreKeys::fromJson(parsed).list.value_or(std::vector<ListFilters>{});
    } catch (const std::exception&) {
        return {};  // a list that cannot be read gives no tabs at all
    }
    static const QRegularExpression mentionsTabIndex(QStringLiteral("params.tabIndex"),
                                                     QRegularExpression::DotMatchesEverythingOption);
    const QString address = legacy.requestUrl.value_or(QString());
    const bool script = address.startsWith(QLatin1String("@js:")) && mentionsTabIndex.match(address).hasMatch();
    std::vector<DiscoverRule> tabs;
    for (const ListFilters& group : groups) {
        const auto i = std::int64_t(tabs.size());
        Json filters = Json::array();
        for (const RequestFilters& filter : group.requestFilters) filters.push_back(filter.toJson());
        Json moreKeys = Json::object();
        moreKeys["requestFilters"] = std::move(filters);
        // A script that reads params.tabIndex gets its tab number set up front. For tab 1,
        // "@js:return params.tabIndex" becomes "@js:", then "params.tabIndex = 1;", then the old
        // body on a new line; mid(4) drops the old "@js:". arg() runs before the address is
        // appended, so a "%1" inside the script is left alone.
        const QString url = script ? QStringLiteral("@js:\nparams.tabIndex = %1;\n").arg(i) + address.mid(4) : address;
        tabs.push_back(DiscoverRule{
            .name = group.title,
            .index = i,
            .searchRule = legacy.copyWith({.moreKeys = JsonText::dumpQ(moreKeys), .requestUrl = url}),
        });
    }
    return tabs;
}

// ---- SiteRule ----

void SiteRule::applyDefaults() {
    fillDefaults(*this);
    // These three cannot sit in the field table because they are computed per rule. Values already
    // present are kept, so applying the defaults twice changes nothing the second time.
    if (!siteId) siteId = Random::uuidV4();
    if (!createTime) createTime = Clock::nowMs();
    if (!modifiedTime) modifiedTime = Clock::nowMs();
}

SiteRule SiteRule::create(SiteRule fields) {
    fields.applyDefaults();
    return fields;
}

// The copy keeps the siteId, and with it the recordId(), unless the changes give another one.
SiteRule SiteRule::copyWith(const Changes& changes) const {
    SiteRule copy = *this;
    copy.discoverRule.reset();
    if (changes.createTime) copy.createTime = changes.createTime;
    if (changes.desc) copy.desc = changes.desc;
    if (changes.enable) copy.enable = changes.enable;
    if (changes.modifiedTime) copy.modifiedTime = changes.modifiedTime;
    if (changes.siteId) copy.siteId = changes.siteId;
    if (changes.siteName) copy.siteName = changes.siteName;
    copy.applyDefaults();
    return copy;
}

std::int64_t SiteRule::recordId() const {
    if (!siteId) throw SiteRuleError("规则没有 siteId, 无法保存");
    return recordIdHash(*siteId);
}

Json SiteRule::toJson() const {
    Json plain = FieldJson::write(*this, FieldJson::Drop::Empty);
    if (!isLocked()) return plain;
    const std::string text = JsonText::dump(plain);
    // The header goes in front of the encrypted bytes and base64 covers both; openEnvelope undoes
    // the steps in reverse order.
    const QByteArray payload = QByteArray(envelopeHeader, headerSize) + Xxtea::encrypt(QByteArrayView(text), ruleKey());
    Json envelope = Json::object();
    envelope["encrypt"] = 1;
    envelope["siteName"] = FieldJson::valueToJson(siteName);
    envelope["data"] = payload.toBase64().toStdString();
    return envelope;
}

SiteRule SiteRule::fromJson(const Json& given) {
    if (!given.is_object()) throw SiteRuleError("规则必须是 JSON 对象");
    const auto encrypt = given.find("encrypt");
    // The value of "encrypt" does not matter: 0 or false marks an envelope as well, only null or
    // absence does not.
    const bool envelope = encrypt != given.end() && !encrypt->is_null();
    const Json opened = envelope ? openEnvelope(given) : Json();
    // A reference to one of two objects that both live until the return, so a plain rule is not
    // copied.
    const Json& object = envelope ? opened : given;

    SiteRule rule;
    FieldJson::read(object, rule, FieldJson::Mode::Lenient);  // fails on a tab that is no object
    emptyUnlessObject(object, "searchRule", rule.searchRule);
    // A legacy array ends up here as an empty discoverRule. Its tabs are not lost, because
    // legacyTabs reads them from the JSON and not from this field.
    emptyUnlessObject(object, "discoverRule", rule.discoverRule);
    emptyUnlessObject(object, "detailRule", rule.detailRule);
    emptyUnlessObject(object, "chapterRule", rule.chapterRule);
    emptyUnlessObject(object, "contentRule", rule.contentRule);
    emptyUnlessObject(object, "recommendRule", rule.recommendRule);
    const auto tabs = object.find("discoverRules");
    // An existing "discoverRules" wins over the legacy member even when it is an empty array.
    if (tabs == object.end() || tabs->is_null())
        rule.discoverRules = legacyTabs(object);
    else if (!rule.discoverRules)
        rule.discoverRules.emplace();  // "discoverRules" of another type: no tabs
    rule.applyDefaults();
    return rule;
}

QString SiteRule::toString() const { return JsonText::dumpQ(toJson()); }

// The chapter script returns one object with the title and address, which "$.title" and "$.url"
// then pick out; the content script hands back the address of the chosen item.
SiteRule SiteRule::magnetRule(const QString& title, const QString& url) {
    // Both texts are inserted as quoted literals, so a quote or backslash in a title cannot end
    // the string early.
    const std::string list =
        "@js:return JSON.stringify({\"title\":" + scriptLiteral(title) + ",\"url\":" + scriptLiteral(url) + "});";
    return create({
        .siteName = QStringLiteral("磁力解析"),
        .siteId = QStringLiteral("magnet"),
        .chapterRule = ChapterRule{.requestUrl = QStringLiteral("null"),
                                   .list = QString::fromStdString(list),
                                   .title = QStringLiteral("$.title"),
                                   .url = QStringLiteral("$.url")},
        .contentRule = ContentRule{.requestUrl = QStringLiteral("null"),
                                   .content = QStringLiteral("@js:return params.queryInfo.url"),
                                   .preLoad = true},
    });
}

// ---- codes and enums ----

namespace SiteType {

QString label(Int code) {
    // An unset code becomes -1, which matches no case and takes the default.
    switch (code.value_or(-1)) {
        case comic: return QStringLiteral("图片");
        case audio: return QStringLiteral("音频");
        case video: return QStringLiteral("视频");
        case rss: return QStringLiteral("RSS");
        case novel: return QStringLiteral("文字");
        default: return QStringLiteral("未知");
    }
}

QString page(Int code) {
    switch (code.value_or(-1)) {
        case comic: return QStringLiteral("/manga");
        case audio: return QStringLiteral("/audio");
        case video: return QStringLiteral("/video");
        case rss: return QStringLiteral("/rss");
        case novel: return QStringLiteral("/novel");
        default: return QStringLiteral("/empty");
    }
}

}  // namespace SiteType

QString displayTypeLabel(DisplayType type) {
    // Must stay in the order of DisplayType, since the enum value is the index; at() throws
    // std::out_of_range for a value past the end.
    static const std::array<const char*, 8> labels{"列表",     "大图列表",      "网格双列",   "网格三列",
                                                   "网格四列", "网格双列-宽图", "网格自适应", "网格自适应-宽图"};
    return QString::fromUtf8(labels.at(size_t(type)));
}

QString toString(DisplayType type) {
    return QStringLiteral("DisplayType.") + QLatin1String(displayTypeNames.at(size_t(type)));
}

QString orderTypeLabel(OrderType type) {
    // Same order as OrderType: last, update, add.
    static const std::array<const char*, 3> labels{"最后阅读", "更新时间", "加入时间"};
    return QString::fromUtf8(labels.at(size_t(type)));
}

QString toString(OrderType type) {
    return QStringLiteral("OrderType.") + QLatin1String(orderTypeNames.at(size_t(type)));
}
