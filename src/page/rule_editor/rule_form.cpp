#include "page/rule_editor/rule_form.h"

namespace RuleForm {

namespace {

// Accessors of a field of the rule itself, and of a field of one of its sections.
template <auto Member>
auto own() {
    return [](SiteRule& rule) { return &(rule.*Member); };
}
template <auto Section, auto Member>
auto in() {
    return [](SiteRule& rule) { return &((*(rule.*Section)).*Member); };
}

Row text(const char* label, std::function<Text*(SiteRule&)> field) {
    return {.kind = Kind::Text, .label = QString::fromUtf8(label), .text = std::move(field)};
}
Row field(const char* label, const char* key, std::function<Text*(SiteRule&)> accessor) {
    return {.kind = Kind::Field,
            .label = QString::fromUtf8(label),
            .key = QString::fromUtf8(key),
            .text = std::move(accessor)};
}
Row toggle(const char* label, const char* switchText, std::function<Bool*(SiteRule&)> accessor, bool absentShows) {
    return {.kind = Kind::Switch,
            .label = QString::fromUtf8(label),
            .key = QString::fromUtf8(switchText),
            .flag = std::move(accessor),
            .flagDefault = absentShows};
}
Row chooser(const char* label, Choices choices, std::function<Int*(SiteRule&)> accessor) {
    return {
        .kind = Kind::Chooser, .label = QString::fromUtf8(label), .number = std::move(accessor), .choices = choices};
}
Row divider() { return {}; }

// The search form's field rows, over any search rule: the rule's own and a discover page's.
struct SearchField {
    const char* label;
    const char* key;
    Text SearchRule::* member;
};
constexpr SearchField searchFields[] = {
    {"列表(list)", "list", &SearchRule::list},
    {"下一页(nextUrl)", "nextUrl", &SearchRule::nextUrl},
    {"标题(title)", "title", &SearchRule::title},
    {"作者(author)", "author", &SearchRule::author},
    {"封面(cover)", "cover", &SearchRule::cover},
    {"分类(tags)", "tags", &SearchRule::tags},
    {"简介(desc)", "desc", &SearchRule::desc},
    {"最新章节(lastChapter)", "lastChapter", &SearchRule::lastChapter},
    {"详情地址(detailUrl)", "detailUrl", &SearchRule::detailUrl},
    {"更多键(moreKeys)", "moreKeys", &SearchRule::moreKeys},
};

using SearchAt = std::function<SearchRule&(SiteRule&)>;

// "请求信息", the field rows (without "下一页" on a discover page), then the display type.
std::vector<Row> searchRows(const SearchAt& at, bool withNextUrl) {
    std::vector<Row> out;
    const auto of = [at](Text SearchRule::* member) {
        return [at, member](SiteRule& rule) { return &(at(rule).*member); };
    };
    out.push_back(field("请求信息", "requestUrl", of(&SearchRule::requestUrl)));
    out.push_back(divider());
    for (const SearchField& row : searchFields)
        if (withNextUrl || row.member != &SearchRule::nextUrl) out.push_back(field(row.label, row.key, of(row.member)));
    out.push_back(
        chooser("显示类型(displayType)", Choices::DisplayType, [at](SiteRule& rule) { return &at(rule).displayType; }));
    out.push_back(divider());
    return out;
}

std::vector<Row> basicRows() {
    std::vector<Row> out{
        text("站点名字(siteName)", own<&SiteRule::siteName>()),
        text("域名(host)", own<&SiteRule::host>()),
        chooser("类型(siteType)", Choices::SiteType, own<&SiteRule::siteType>()),
        toggle("启用规则(enable)", "启用规则", own<&SiteRule::enable>(), true),
        field("请求头(httpHeaders)", "siteRule.httpHeaders", own<&SiteRule::httpHeaders>()),
        field("封面解密JS(coverDecryptJs)", "siteRule.coverDecryptJs", own<&SiteRule::coverDecryptJs>()),
        field("加载JS(loadJs)", "siteRule.loadJs", own<&SiteRule::loadJs>()),
        divider(),
        {.kind = Kind::Text, .label = QStringLiteral("优先级(level)"), .number = own<&SiteRule::level>()},
        field("图标(icon)", "siteRule.icon", own<&SiteRule::icon>()),
        toggle("搜索或发现列表项目点击是直接进入正文还是详情", "切换列表交互方式",
               own<&SiteRule::switchLongPressWithList>(), false),
        toggle("网络适配器(是否使用原生请求网络)", "切换原生", own<&SiteRule::switchNetworkAdapter>(), false),
        field("登录URL(loginUrl)", "siteRule.loginUrl", own<&SiteRule::loginUrl>()),
        field("简介(desc)", "siteRule.desc", own<&SiteRule::desc>()),
        field("密码(passWord)", "siteRule.passWord", own<&SiteRule::passWord>()),
        text("版本(version)", own<&SiteRule::version>()),
        divider(),
    };
    out[2].pairsWithNext = true;
    out[14].masked = true;
    return out;
}

std::vector<Row> recommendRows() {
    using R = RecommendRule;
    constexpr auto s = &SiteRule::recommendRule;
    const std::vector<Row> fields{
        field("请求URL(requestUrl)", "recommendRule.requestUrl", in<s, &R::requestUrl>()),
        field("列表规则(list)", "recommendRule.list", in<s, &R::list>()),
        field("标题(title)", "recommendRule.title", in<s, &R::title>()),
        field("作者(author)", "recommendRule.author", in<s, &R::author>()),
        field("封面(cover)", "recommendRule.cover", in<s, &R::cover>()),
        field("标签(tags)", "recommendRule.tags", in<s, &R::tags>()),
        field("描述(desc)", "recommendRule.desc", in<s, &R::desc>()),
        field("详情页URL(detailUrl)", "recommendRule.detailUrl", in<s, &R::detailUrl>()),
        field("下一页URL(nextUrl)", "recommendRule.nextUrl", in<s, &R::nextUrl>()),
        field("更多键(moreKeys)", "recommendRule.moreKeys", in<s, &R::moreKeys>()),
    };
    std::vector<Row> out;
    for (const Row& row : fields) {
        out.push_back(row);
        out.push_back(divider());
    }
    return out;
}

std::vector<Row> detailRows() {
    using R = DetailRule;
    constexpr auto s = &SiteRule::detailRule;
    return {
        field("请求信息", "requestUrl", in<s, &R::requestUrl>()),
        divider(),
        field("标题(title)", "title", in<s, &R::title>()),
        field("作者(author)", "author", in<s, &R::author>()),
        field("封面(cover)", "cover", in<s, &R::cover>()),
        field("简介(desc)", "desc", in<s, &R::desc>()),
        field("分类(tags)", "tags", in<s, &R::tags>()),
        field("结果Url(url)", "discoverRule.url", in<s, &R::url>()),
        divider(),
        field("更多键(moreKeys)", "moreKeys", in<s, &R::moreKeys>()),
        divider(),
    };
}

std::vector<Row> chapterRows() {
    using R = ChapterRule;
    constexpr auto s = &SiteRule::chapterRule;
    return {
        field("请求信息", "requestUrl", in<s, &R::requestUrl>()),
        divider(),
        field("线路(roads)", "roads", in<s, &R::roads>()),
        field("下一页Url(nextUrl)", "nextUrl", in<s, &R::nextUrl>()),
        divider(),
        field("线路名(roadName)", "roadName", in<s, &R::roadName>()),
        field("列表(list)", "list", in<s, &R::list>()),
        field("标题(title)", "title", in<s, &R::title>()),
        field("更新时间(updateTime)", "updateTime", in<s, &R::updateTime>()),
        field("结果Url(url)", "url", in<s, &R::url>()),
        divider(),
        field("更多键(moreKeys)", "moreKeys", in<s, &R::moreKeys>()),
        divider(),
    };
}

std::vector<Row> contentRows() {
    using R = ContentRule;
    constexpr auto s = &SiteRule::contentRule;
    std::vector<Row> out{
        field("请求信息", "requestUrl", in<s, &R::requestUrl>()),
        divider(),
        field("正文(content)", "content", in<s, &R::content>()),
        divider(),
        field("下一页Url(nextUrl)", "nextUrl", in<s, &R::nextUrl>()),
        divider(),
        field("更多键(moreKeys)", "moreKeys", in<s, &R::moreKeys>()),
        toggle("预加载下一章内容,开启优化体验", "使用预加载", in<s, &R::preLoad>(), false),
        divider(),
    };
    out[7].shown = [](const SiteRule& rule) {
        const std::int64_t type = rule.siteType.value_or(SiteType::comic);
        return type == SiteType::audio || type == SiteType::video;
    };
    return out;
}

}  // namespace

const QStringList& tabLabels() {
    static const QStringList labels{QStringLiteral("基本信息"), QStringLiteral("搜索页"), QStringLiteral("发现页"),
                                    QStringLiteral("推荐页"),   QStringLiteral("详情页"), QStringLiteral("列表页"),
                                    QStringLiteral("浏览页")};
    return labels;
}

const std::vector<Row>& rows(int tab) {
    static const std::vector<std::vector<Row>> forms{
        basicRows(),
        searchRows([](SiteRule& rule) -> SearchRule& { return *rule.searchRule; }, true),
        {},
        recommendRows(),
        detailRows(),
        chapterRows(),
        contentRows(),
    };
    static const std::vector<Row> none;
    return tab >= 0 && tab < int(forms.size()) ? forms[size_t(tab)] : none;
}

std::vector<Row> discoverRows(int position) {
    return searchRows(
        [position](SiteRule& rule) -> SearchRule& { return *(*rule.discoverRules)[size_t(position)].searchRule; },
        false);
}

QStringList choiceNames(Choices choices) {
    QStringList names;
    if (choices == Choices::SiteType)
        for (std::int64_t type = SiteType::comic; type <= SiteType::novel; ++type) names << SiteType::label(type);
    if (choices == Choices::DisplayType)
        for (size_t i = 0; i < displayTypeNames.size(); ++i) names << displayTypeLabel(DisplayType(i));
    return names;
}

}  // namespace RuleForm
