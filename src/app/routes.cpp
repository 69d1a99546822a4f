#include "app/routes.h"

#include "page/audio/audio_page.h"
#include "page/backup/backup_page.h"
#include "page/debug/debug_log_page.h"
#include "page/debug/debug_site_rule_page.h"
#include "page/detail/detail_page.h"
#include "page/detail/edit_detail_page.h"
#include "page/detail/manage_group_page.h"
#include "page/discover/discover_list_page.h"
#include "page/discover/discover_search_page.h"
#include "page/discover/search_on_site_page.h"
#include "page/favorite/favorite_page.h"
#include "page/feed/rss_page.h"
#include "page/history/history_page.h"
#include "page/home/empty_page.h"
#include "page/home/home_page.h"
#include "page/local_import/local_improt_page.h"
#include "page/login/login_page.h"
#include "page/magnet/file_manager_view.h"
#include "page/magnet/magnet_select_view.h"
#include "page/magnet/magnet_view.h"
#include "page/manga/manga_page.h"
#include "page/novel/novel_content_filter_view.h"
#include "page/novel/novel_page.h"
#include "page/rule_editor/edit_discover_page.h"
#include "page/rule_editor/edit_rule_input.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/edit_site_page.h"
#include "page/rule_editor/quick_generate_group.h"
#include "page/rules/improt_rule_page.h"
#include "page/rules/manage_site.h"
#include "page/search/change_source_page.h"
#include "page/search/global_search_page.h"
#include "page/settings/about_view.h"
#include "page/settings/proxy_setting.h"
#include "page/video/video_player_page.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

HomePage* makeHomePage() {
    return new HomePage({
        {QStringLiteral("收藏"),
         QStringLiteral("favorite_border"),
         QStringLiteral("favorite"),
         [] { return new FavoritePage; },
         {}},
        {QStringLiteral("发现"),
         QStringLiteral("explore"),
         QStringLiteral("explore"),
         [] { return new DiscoverListPage; },
         {}},
        {QStringLiteral("搜索"), QStringLiteral("search"), QStringLiteral("search"),
         [] { return new GlobalSearchPage; }, QStringLiteral("/globalSearch")},
        {QStringLiteral("我的"), QStringLiteral("person"), QStringLiteral("person"), [] { return new AboutView; }, {}},
    });
}

void registerRoutes(Navigator& navigator) {
    navigator.addRoute(QStringLiteral("/home"), [](const QVariantMap&) { return makeHomePage(); });
    // The loading sequence runs once per process; opened again, the route shows where it ends: the home screen.
    navigator.addRoute(QStringLiteral("/appinit"), [](const QVariantMap&) { return makeHomePage(); });
    navigator.addRoute(QStringLiteral("/empty"), [](const QVariantMap&) { return new EmptyPage; });
    navigator.addRoute(QStringLiteral("/proxySetting"), [](const QVariantMap&) { return new ProxySetting; });
    navigator.addRoute(QStringLiteral("/manageSite"), [](const QVariantMap&) { return new ManageSite; });
    navigator.addRoute(QStringLiteral("/improtRule"), [](const QVariantMap&) { return new ImprotRulePage; });
    // "searchItem": the shared work; the page finds its rule itself.
    navigator.addRoute(QStringLiteral("/detail"),
                       [](const QVariantMap& arguments) { return new DetailPage(RouteArguments::work(arguments)); });
    navigator.addRoute(QStringLiteral("/detail/edit"), [](const QVariantMap& arguments) {
        return new EditDetailPage(RouteArguments::work(arguments));
    });
    navigator.addRoute(QStringLiteral("/rss"), [](const QVariantMap& arguments) {
        return new RSSPage(RouteArguments::rule(arguments), RouteArguments::work(arguments));
    });
    navigator.addRoute(QStringLiteral("/history"), [](const QVariantMap&) { return new HistoryPage; });
    navigator.addRoute(QStringLiteral("/manageGroup"), [](const QVariantMap&) { return new ManageGroupPage; });
    // "siteRule": the rule whose site is signed in to; the result is the cookie text of its login address.
    navigator.addRoute(QStringLiteral("/login"), [](const QVariantMap& arguments) {
        return new LoginMobilePage(arguments.value(QStringLiteral("siteRule")).value<SiteRule>());
    });
    // "siteRule", "searchItem": the work to read, at its durChapterIndex and durContentIndex.
    navigator.addRoute(QStringLiteral("/novel"), [](const QVariantMap& arguments) {
        return new NovelPage(RouteArguments::rule(arguments), RouteArguments::work(arguments));
    });
    // The same arguments; the place is the picture's position within its chapter, from 1.
    navigator.addRoute(QStringLiteral("/manga"), [](const QVariantMap& arguments) {
        return new MangaPage(RouteArguments::rule(arguments), RouteArguments::work(arguments));
    });
    navigator.addRoute(QStringLiteral("/audio"), [](const QVariantMap& arguments) {
        return new AudioPage(RouteArguments::rule(arguments), RouteArguments::work(arguments));
    });
    // "siteRule", "searchItem": the work to play at its durChapterIndex and durContentIndex (milliseconds);
    // "tag" names the page, which owns its controller.
    navigator.addRoute(QStringLiteral("/video"), [](const QVariantMap& arguments) {
        return new VideoPlayerPage(RouteArguments::rule(arguments), RouteArguments::work(arguments));
    });
    // "filter": a text to pre-fill a new filter with, or none.
    navigator.addRoute(QStringLiteral("/novelContentFilterView"), [](const QVariantMap& arguments) {
        const QVariant filter = arguments.value(QStringLiteral("filter"));
        return new NovelContentFilterView(filter.isNull() ? std::nullopt : std::optional(filter.toString()));
    });
    // "ruleRowType", "content": the field's key and text; the result is the edited text.
    navigator.addRoute(QStringLiteral("/manageSite/editSite/editInput"), [](const QVariantMap& arguments) {
        return new EditRuleInput(arguments.value(QStringLiteral("ruleRowType")).toString(),
                                 arguments.value(QStringLiteral("content")).toString());
    });
    // "siteRule": the rule as edited; "type": the step (0 search … 5 content); "params": the editor's shared map.
    navigator.addRoute(QStringLiteral("/manageSite/editSite/debug"), [](const QVariantMap& arguments) {
        return new DebugSiteRulePage(RouteArguments::rule(arguments), arguments.value(QStringLiteral("type")).toInt(),
                                     arguments.value(QStringLiteral("params")).value<DebugParams>());
    });
    navigator.addRoute(QStringLiteral("/manageSite/editSite/debug/log"),
                       [](const QVariantMap&) { return new DebugLogPage; });
    // "siteRule": the rule to edit (a copy of the stored one), or null for a new rule.
    navigator.addRoute(QStringLiteral("/manageSite/editSite"), [](const QVariantMap& arguments) {
        const QVariant rule = arguments.value(QStringLiteral("siteRule"));
        return new EditSitePage(rule.canConvert<SiteRule>() ? std::optional(rule.value<SiteRule>()) : std::nullopt);
    });
    // "siteRule", "index": the open editor's working copy and the position of the discover page to edit.
    navigator.addRoute(QStringLiteral("/manageSite/editSite/editDiscover"), [](const QVariantMap& arguments) {
        return new EditDiscoverPage(EditSiteTabController::current(), arguments.value(QStringLiteral("index")).toInt());
    });
    navigator.addRoute(QStringLiteral("/category"), [](const QVariantMap&) { return new QuickGenerateGroup; });
    // "filePath", "extensionName": the book file and its extension, lower-cased.
    navigator.addRoute(QStringLiteral("/localImprotPage"), [](const QVariantMap& arguments) {
        return new LocalImprotPage(arguments.value(QStringLiteral("filePath")).toString(),
                                   arguments.value(QStringLiteral("extensionName")).toString());
    });
    navigator.addRoute(QStringLiteral("/backup"), [](const QVariantMap&) { return new BackupPage; });
    navigator.addRoute(QStringLiteral("/BackupMangageView"), [](const QVariantMap&) { return new BackupMangageView; });
    navigator.addRoute(QStringLiteral("/WebdavManageView"), [](const QVariantMap&) { return new WebdavManageView; });
    navigator.addRoute(QStringLiteral("/globalSearch"), [](const QVariantMap&) { return new GlobalSearchPage; });
    // "searchItem": the work whose source changes; the result is the chosen hit's work, or nothing.
    navigator.addRoute(QStringLiteral("/detail/changeSource"), [](const QVariantMap& arguments) {
        return new ChangeSourcePage(RouteArguments::work(arguments));
    });
    // "siteRule": the rule whose categories are browsed.
    navigator.addRoute(QStringLiteral("/discover"), [](const QVariantMap& arguments) {
        return new DiscoverSearchPage(RouteArguments::rule(arguments));
    });
    // "siteRule" and, to search at once, "searchKeyWord".
    navigator.addRoute(QStringLiteral("/discover/searchOnSite"), [](const QVariantMap& arguments) {
        const QVariant keyWord = arguments.value(QStringLiteral("searchKeyWord"));
        return new SearchOnSitePage(RouteArguments::rule(arguments), keyWord.isValid() && !keyWord.isNull()
                                                                         ? std::optional(keyWord.toString())
                                                                         : std::nullopt);
    });
    // "url": a magnet link for the link field, or nothing.
    navigator.addRoute(QStringLiteral("/btServerView"), [](const QVariantMap& arguments) {
        const QVariant url = arguments.value(QStringLiteral("url"));
        return new MagnetView(url.isValid() && !url.isNull() ? std::optional(url.toString()) : std::nullopt);
    });
    // "result": the parsed torrent; "returnMode": the page closes with the chosen stream address.
    navigator.addRoute(QStringLiteral("/magnetSelectView"), [](const QVariantMap& arguments) {
        return new MagnetSelectView(arguments.value(QStringLiteral("result")).value<TorrentDetailResult>(),
                                    arguments.value(QStringLiteral("returnMode")).toBool());
    });
    // "currentDirPath": the folder to show.
    navigator.addRoute(QStringLiteral("/fileManagerView"), [](const QVariantMap& arguments) {
        return new FileManagerView(arguments.value(QStringLiteral("currentDirPath")).toString());
    });
}
