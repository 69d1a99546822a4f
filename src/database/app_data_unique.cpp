/*
 * Maps the integer-coded settings to text through tables indexed by enum value, and completes
 * settings records with their defaults. Each toString() and label() overload reads one entry of
 * its enum's table through namesOf(). New records pass through create(), stored ones through
 * afterRead(), and both rely on fillDefaults().
 */
#include "database/app_data_unique.h"

#include <array>

namespace {

struct Names {
    const char* name;
    const char* label;
};

// In all four tables an entry's position is its enum value, so the order must follow the enum
// declarations.
constexpr std::array searchScopes{Names{"online", "规则内容"}, Names{"locale", "本地收藏"}};
constexpr std::array searchOptions{Names{"none", "默认"}, Names{"normal", "普通"}, Names{"accurate", "精确"}};
constexpr std::array siteRuleTypes{Names{"all", "全部"},   Names{"manga", "漫画"}, Names{"audio", "音频"},
                                   Names{"video", "视频"}, Names{"rss", "RSS"},    Names{"novel", "文字"}};
constexpr std::array repeatModes{Names{"random", "随机播放"}, Names{"all", "列表循环"}, Names{"one", "单集循环"},
                                 Names{"none", "播完暂停"}};

template <size_t N>
const Names& namesOf(const std::array<Names, N>& table, auto value) {
    // at() throws std::out_of_range for a code outside the table: 3 cast to SearchScope, or -1,
    // which size_t turns into a huge index.
    return table.at(size_t(value));
}

QString textForm(const char* type, const char* name) {
    return QString::fromLatin1(type) + QLatin1Char('.') + QString::fromLatin1(name);
}

}  // namespace

QString toString(SearchScope value) { return textForm("SearchScope", namesOf(searchScopes, value).name); }
QString toString(SearchOption value) { return textForm("SearchOption", namesOf(searchOptions, value).name); }
QString toString(SearchSiteRuleType value) {
    return textForm("SearchSiteRuleType", namesOf(siteRuleTypes, value).name);
}
QString toString(MeidaRepeatMode value) { return textForm("MeidaRepeatMode", namesOf(repeatModes, value).name); }
QString label(MeidaRepeatMode value) { return QString::fromUtf8(namesOf(repeatModes, value).label); }
QString label(SearchScope value) { return QString::fromUtf8(namesOf(searchScopes, value).label); }
QString label(SearchOption value) { return QString::fromUtf8(namesOf(searchOptions, value).label); }
QString label(SearchSiteRuleType value) { return QString::fromUtf8(namesOf(siteRuleTypes, value).label); }

AppDataUnique AppDataUnique::create(AppDataUnique fields) {
    fillDefaults(fields);
    // Set after fillDefaults() and unconditionally, so values the caller passed in these two
    // members are replaced.
    fields.novelTTSRate = 0.5;
    fields.novelVoices = QStringLiteral("{}");
    return fields;
}

void AppDataUnique::afterRead() { fillDefaults(*this); }
