// The one stored settings record, its fixed identifier and the integer codes that some of its settings hold.
#pragma once
#include "database/area_tap_item.h"
#include "database/magnet_config_item.h"
#include "database/novel_theme.h"
#include "model/field.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What global search searches (searchScope).
enum class SearchScope { online, locale };
// Which results global search keeps (searchFilter).
enum class SearchOption { none, normal, accurate };
// Which site rules global search uses (sourceType): every one, or those of one site type.
enum class SearchSiteRuleType { all, manga, audio, video, rss, novel };
// The audio player's repeat mode (audioRepeatMode).
enum class MeidaRepeatMode { random, all, one, none };

// Text forms: the type name, a dot and the value name ("SearchScope.online").
QString toString(SearchScope value);
QString toString(SearchOption value);
QString toString(SearchSiteRuleType value);
QString toString(MeidaRepeatMode value);
// Labels on the search settings page.
QString label(SearchScope value);
QString label(SearchOption value);
QString label(SearchSiteRuleType value);
QString label(MeidaRepeatMode value);  // what the audio page's repeat button says

// Every persistent setting. A record made by create() or read from storage
// holds a value in every member except, when read, novelTTSRate and novelVoices.
struct AppDataUnique {
    static constexpr std::string_view schemaName = "AppDataUnique";

    Int dbVersion;              // schema version of the stored data, advanced by the bootstrap
    Int playerId;               // video player: index into "Exo", "mpv"
    Int themeMode;              // 0 follow the system, 1 light, 2 dark
    Bool mangaDarkMode;         // stored; unused
    Int sourceType;             // SearchSiteRuleType
    Bool mangaEnableSearch;     // stored; unused
    Bool audioEnableSearch;     // stored; unused
    Bool videoEnableSearch;     // stored; unused
    Bool rssEnableSearch;       // stored; unused
    Int searchScope;            // SearchScope
    Int searchFilter;           // SearchOption
    Int searchDisplayType;      // DisplayType of search results
    Int favoriteDisplayType;    // DisplayType of the shelf
    Text favoriteDisplayGroup;  // FavoriteGroupModel as JSON text
    Int favoriteOrder;          // OrderType of the shelf
    Real novelFontSize;
    Real novelFontSpacing;
    Real novelHeight;
    Real novelTopPadding;
    Real novelBottomPadding;
    Real novelLeftPadding;
    Real novelParagraphPadding;
    Real novelTitleInterval;
    Real novelFooterHeight;
    Real novelTitleFontSize;
    Real novelTitleTop;
    Int novelFooterDivider;    // 1 shown, 0 not
    Int novelTitleCenter;      // 1 centred, 0 not
    Int novelPageSwitch;       // 0 scroll, 1 slide, 2 cover, 3 curl, 4 none, 5 fade
    Int novelIndentation;      // characters
    Int novelBackgroundColor;  // ARGB
    Int novelFontColor;        // ARGB
    Bool novelLongCopyMode;
    Bool novelFontBold;
    Bool novelShowSystemInfo;
    Bool novelKeepOn;
    Text novelBackgroundImg;
    Text novelFontFamily;    // empty: the default font
    Text novelCustomConfig;  // JSON object of further reading settings
    Text novelVoices;        // JSON object text of the voice choice; not a constructor argument
    Real novelTTSRate;       // not a constructor argument
    std::optional<AreaTap> novelAreaTap;
    std::optional<std::vector<NovelTheme>> novelThemes;
    Bool mangaLandscape;
    Int mangaDirection;  // 0 scroll, 1 pages, 2 right-to-left pages
    Bool mangaKeepOn;
    Int discoverDisplayType;
    Int discoverSelectType;  // -1 every site type
    Bool showMangaInfo;
    Int audioRepeatMode;     // MeidaRepeatMode
    Int novelConvTextType;   // 0 as published, 1 Simplified, 2 Traditional
    Text httpProxy;          // empty: direct
    Int httpConnectTimeOut;  // seconds
    Int httpTimeOut;         // seconds
    Bool enableWebdav;
    Text webdavServer;
    Text webdavAccount;
    Text webdavPassword;  // the password itself; stored only protected
    Bool autoBackup;
    Text backupLastDay;  // yyyy-MM-dd of the last backup
    std::optional<MagnetConfigItem> magnetConfig;

    // The constructor: each unset member takes its default; novelTTSRate and
    // novelVoices are no arguments and are always 0.5 and "{}".
    static AppDataUnique create(AppDataUnique fields = {});

    // The same for every record, so the collection holds one record at most.
    static constexpr std::int64_t fixedRecordId = -6613089705783161393;  // recordIdHash("AppDataUnique")
    std::int64_t recordId() const { return fixedRecordId; }

    // After a store read: defaults take the place of unset members, except the two non-arguments.
    void afterRead();
};

// In-memory order; the stored order is by name. The fallbacks are the constructor's defaults.
template <>
inline const auto fieldsOf<AppDataUnique> = std::tuple{
    Field{"dbVersion", &AppDataUnique::dbVersion, 0, 0},
    Field{"playerId", &AppDataUnique::playerId, 0, 0},
    Field{"themeMode", &AppDataUnique::themeMode, 0, 0},
    Field{"mangaDarkMode", &AppDataUnique::mangaDarkMode, 0, false},
    Field{"sourceType", &AppDataUnique::sourceType, 0, 0},
    Field{"mangaEnableSearch", &AppDataUnique::mangaEnableSearch, 0, false},
    Field{"audioEnableSearch", &AppDataUnique::audioEnableSearch, 0, false},
    Field{"videoEnableSearch", &AppDataUnique::videoEnableSearch, 0, false},
    Field{"rssEnableSearch", &AppDataUnique::rssEnableSearch, 0, false},
    Field{"searchScope", &AppDataUnique::searchScope, 0, 0},
    Field{"searchFilter", &AppDataUnique::searchFilter, 0, 0},
    Field{"searchDisplayType", &AppDataUnique::searchDisplayType, 0, 0},
    Field{"favoriteDisplayType", &AppDataUnique::favoriteDisplayType, 0, 0},
    Field{"favoriteDisplayGroup", &AppDataUnique::favoriteDisplayGroup, 0, QString()},
    Field{"favoriteOrder", &AppDataUnique::favoriteOrder, 0, 0},
    Field{"novelFontSize", &AppDataUnique::novelFontSize, 0, 20.0},
    Field{"novelFontSpacing", &AppDataUnique::novelFontSpacing, 0, 0.0},
    Field{"novelHeight", &AppDataUnique::novelHeight, 0, 2.0},
    Field{"novelTopPadding", &AppDataUnique::novelTopPadding, 0, 5.0},
    Field{"novelBottomPadding", &AppDataUnique::novelBottomPadding, 0, 5.0},
    Field{"novelLeftPadding", &AppDataUnique::novelLeftPadding, 0, 20.0},
    Field{"novelParagraphPadding", &AppDataUnique::novelParagraphPadding, 0, 20.0},
    Field{"novelTitleInterval", &AppDataUnique::novelTitleInterval, 0, 5.0},
    Field{"novelFooterHeight", &AppDataUnique::novelFooterHeight, 0, 15.0},
    Field{"novelTitleFontSize", &AppDataUnique::novelTitleFontSize, 0, 20.0},
    Field{"novelTitleTop", &AppDataUnique::novelTitleTop, 0, 0.0},
    Field{"novelFooterDivider", &AppDataUnique::novelFooterDivider, 0, 0},
    Field{"novelTitleCenter", &AppDataUnique::novelTitleCenter, 0, 0},
    Field{"novelPageSwitch", &AppDataUnique::novelPageSwitch, 0, 0},
    Field{"novelIndentation", &AppDataUnique::novelIndentation, 0, 2},
    Field{"novelBackgroundColor", &AppDataUnique::novelBackgroundColor, 0, 0xFFF5DEB3},
    Field{"novelFontColor", &AppDataUnique::novelFontColor, 0, 0xFF000000},
    Field{"novelLongCopyMode", &AppDataUnique::novelLongCopyMode, 0, false},
    Field{"novelFontBold", &AppDataUnique::novelFontBold, 0, false},
    Field{"novelShowSystemInfo", &AppDataUnique::novelShowSystemInfo, 0, true},
    Field{"novelKeepOn", &AppDataUnique::novelKeepOn, 0, false},
    Field{"novelBackgroundImg", &AppDataUnique::novelBackgroundImg, 0, QString()},
    Field{"novelFontFamily", &AppDataUnique::novelFontFamily, 0, QString()},
    Field{"novelCustomConfig", &AppDataUnique::novelCustomConfig, 0, QStringLiteral("{}")},
    Field{"novelVoices", &AppDataUnique::novelVoices},
    Field{"novelTTSRate", &AppDataUnique::novelTTSRate},
    Field{"novelAreaTap", &AppDataUnique::novelAreaTap, 0, AreaTap::defaultGrid()},
    Field{"novelThemes", &AppDataUnique::novelThemes, 0, std::vector<NovelTheme>{}},
    Field{"mangaLandscape", &AppDataUnique::mangaLandscape, 0, false},
    Field{"mangaDirection", &AppDataUnique::mangaDirection, 0, 0},
    Field{"mangaKeepOn", &AppDataUnique::mangaKeepOn, 0, false},
    Field{"discoverDisplayType", &AppDataUnique::discoverDisplayType, 0, 0},
    Field{"discoverSelectType", &AppDataUnique::discoverSelectType, 0, -1},
    Field{"showMangaInfo", &AppDataUnique::showMangaInfo, 0, true},
    Field{"audioRepeatMode", &AppDataUnique::audioRepeatMode, 0, 1},
    Field{"novelConvTextType", &AppDataUnique::novelConvTextType, 0, 0},
    Field{"httpProxy", &AppDataUnique::httpProxy, 0, QString()},
    Field{"httpConnectTimeOut", &AppDataUnique::httpConnectTimeOut, 0, 15},
    Field{"httpTimeOut", &AppDataUnique::httpTimeOut, 0, 15},
    Field{"enableWebdav", &AppDataUnique::enableWebdav, 0, true},
    Field{"webdavServer", &AppDataUnique::webdavServer, 0, QString()},
    Field{"webdavAccount", &AppDataUnique::webdavAccount, 0, QString()},
    Field{"webdavPassword", &AppDataUnique::webdavPassword, Secret, QString()},
    Field{"autoBackup", &AppDataUnique::autoBackup, 0, true},
    Field{"backupLastDay", &AppDataUnique::backupLastDay, 0, QString()},
    Field{"magnetConfig", &AppDataUnique::magnetConfig, 0, MagnetConfigItem::defaultConfig()},
};

static_assert(fieldCount<AppDataUnique>() == 61);
