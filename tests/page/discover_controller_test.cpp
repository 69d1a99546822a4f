// Browsing one site through the real store, engine and sample site: tabs, filters, paging and its end,
// late answers, search with its history, the login cookie and cover decryption.
#include "database/search_history_item.h"
#include "discover_fixture.h"
#include "http/decrypt_dispatcher.h"
#include "library.h"
#include "page/discover/discover_search_controller.h"
#include "pictures.h"
#include "support/loopback_server.h"
#include "widget/route_arguments.h"

#include <nlohmann/json.hpp>

namespace {

QStringList titles(const ListDataItem& list) {
    QStringList out;
    for (int row = 0; row < list.items->rowCount(); ++row) out << list.items->item(row)->name.value_or(QString());
    return out;
}

Task<> keep(Task<LoadOutcome> task, std::optional<LoadOutcome>* out) {
    const LoadOutcome outcome = co_await std::move(task);
    if (out) *out = outcome;
}

using Controller = DiscoverSearchController;

}  // namespace

TEST_F(DiscoverPages, CategoriesPageOnWithTheirFilters) {
    Controller controller(rule("sample-novel"));
    ASSERT_FALSE(controller.failed());
    ASSERT_EQ(controller.tabCount(), 2);
    EXPECT_EQ(controller.tabTitle(0), QStringLiteral("分类"));
    EXPECT_EQ(controller.tabTitle(1), QStringLiteral("我的书架"));
    const auto& filters = controller.list(0).filters;
    ASSERT_TRUE(filters && filters->requestFilters.size() == 2);
    EXPECT_EQ(filters->requestFilters[0].value, QStringLiteral("all"));  // each filter starts on its first choice

    // 36 books, 12 a page: three pages, then the end.
    EXPECT_EQ(runTask(controller.refresh(0)), LoadOutcome::Success);
    EXPECT_EQ(controller.list(0).items->rowCount(), 12);
    EXPECT_EQ(controller.list(0).page, 2);
    EXPECT_EQ(runTask(controller.loadMore(0)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.loadMore(0)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.loadMore(0)), LoadOutcome::NoMore);
    EXPECT_EQ(controller.list(0).items->rowCount(), 36);
    EXPECT_EQ(controller.list(0).page, 4);

    // A choice reloads from page 1 with the new value.
    controller.selectFilter(0, 0, QStringLiteral("wuxia"));
    EXPECT_EQ(controller.list(0).page, 1);
    EXPECT_EQ(runTask(controller.refresh(0)), LoadOutcome::Success);
    EXPECT_EQ(controller.list(0).items->rowCount(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(controller.list(0).items->item(row)->tags->front(), QStringLiteral("武侠"));

    // A jump empties the list, shows that page and goes on after it; a bad page is refused.
    controller.selectFilter(0, 0, QStringLiteral("all"));
    controller.jump(0, QStringLiteral(" x "));
    controller.jump(0, QStringLiteral("0"));
    EXPECT_EQ(toasts.messages, QStringList(2, QStringLiteral("请输入大于0的数字")));
    controller.jump(0, QStringLiteral("3"));
    EXPECT_EQ(runTask(controller.refresh(0)), LoadOutcome::Success);
    EXPECT_FALSE(controller.list(0).isJump);
    EXPECT_EQ(controller.list(0).items->rowCount(), 12);
    EXPECT_EQ(controller.list(0).page, 4);
    EXPECT_EQ(controller.list(0).items->item(0)->name, Sample::library().books.at(24).title);

    // The shelf needs a login: the site says 401, which shows as a toast and leaves the list empty.
    toasts.messages.clear();
    EXPECT_EQ(runTask(controller.refresh(1)), LoadOutcome::NoMore);
    EXPECT_EQ(controller.list(1).items->rowCount(), 0);
}

TEST_F(DiscoverPages, ALateAnswerForAnOldFilterOrKeywordIsDropped) {
    Controller controller(rule("sample-novel"));
    site->setDelayMs(300);
    std::optional<LoadOutcome> late;
    launch(keep(controller.getListData(0, 1), &late));
    controller.selectFilter(0, 0, QStringLiteral("kehuan"));
    site->setDelayMs(0);
    std::optional<LoadOutcome> current;
    launch(keep(controller.refresh(0), &current));
    ASSERT_TRUE(waitUntil([&] { return late && current; }));
    EXPECT_EQ(*late, LoadOutcome::Stale);
    EXPECT_EQ(*current, LoadOutcome::Success);
    EXPECT_EQ(controller.list(0).items->rowCount(), 7);  // only the new filter's works

    // The refresh itself follows a change that comes while it waits.
    site->setDelayMs(300);
    std::optional<LoadOutcome> followed;
    launch(keep(controller.refresh(0), &followed));
    controller.selectFilter(0, 0, QStringLiteral("all"));
    site->setDelayMs(0);
    ASSERT_TRUE(waitUntil([&] { return followed.has_value(); }));
    EXPECT_EQ(*followed, LoadOutcome::Success);
    EXPECT_EQ(controller.list(0).items->rowCount(), 12);

    // The search list: an answer for the keyword before is dropped.
    const QString title = Sample::library().books.at(3).title;
    controller.setShowSearchList(true);
    controller.setSearchText(QStringLiteral("不存在的书"));
    site->setDelayMs(300);
    std::optional<LoadOutcome> old;
    launch(keep(controller.getListData(std::nullopt, 1), &old));
    controller.search(title);
    site->setDelayMs(0);
    ASSERT_TRUE(waitUntil([&] { return old.has_value(); }));
    EXPECT_EQ(*old, LoadOutcome::Stale);
    EXPECT_EQ(runTask(controller.refresh(std::nullopt)), LoadOutcome::Success);
    EXPECT_EQ(titles(controller.list(std::nullopt)).value(0), title);
}

TEST_F(DiscoverPages, EachListEndsWhereItsSiteRepeatsAPage) {
    // A site whose every page after the first is the same.
    LoopbackServer server;
    server.routes().Get("/list", [](const httplib::Request& request, httplib::Response& response) {
        const int page = std::stoi(request.get_param_value("page"));
        const std::string ids = page == 1 ? "1 2" : page == 2 ? "3 4" : "5 6";
        std::string body = "<ul>";
        for (const char* id : {"a", "b"})
            body += std::string("<li><a href=\"/w/") + id + ids + "\">" + id + "</a></li>";
        response.set_content(body + "</ul>", "text/html");
    });
    server.routes().Get("/same", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<ul><li><a href=\"/w/x\">x</a></li><li><a href=\"/w/y\">y</a></li></ul>", "text/html");
    });
    server.start();
    SiteRule looping = SiteRule::create(
        {.siteName = QStringLiteral("重复"), .siteId = QStringLiteral("repeat"), .host = server.url(QString())});
    const auto section = [](const char* path) {
        SearchRule list;
        list.requestUrl = QString::fromLatin1(path) + QStringLiteral("?page=$pageIndex");
        list.list = QStringLiteral("li");
        list.title = QStringLiteral("a@text");
        list.detailUrl = QStringLiteral("a@href");
        return list;
    };
    looping.discoverRules = std::vector<DiscoverRule>{DiscoverRule{}, DiscoverRule{}};
    (*looping.discoverRules)[0].name = QStringLiteral("循环");
    (*looping.discoverRules)[0].searchRule = section("/same");
    (*looping.discoverRules)[1].name = QStringLiteral("分页");
    (*looping.discoverRules)[1].searchRule = section("/list");
    Controller controller(looping);

    EXPECT_EQ(runTask(controller.refresh(0)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.refresh(1)), LoadOutcome::Success);
    // The other list's first page does not make this list forget its pages.
    EXPECT_EQ(runTask(controller.loadMore(0)), LoadOutcome::NoMore);
    EXPECT_EQ(controller.list(0).items->rowCount(), 2);
    EXPECT_EQ(controller.list(0).page, 2);
    EXPECT_EQ(runTask(controller.loadMore(1)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.refresh(0)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.loadMore(1)), LoadOutcome::Success);
    EXPECT_EQ(runTask(controller.loadMore(1)), LoadOutcome::NoMore);  // page 4 repeats page 3
    EXPECT_EQ(controller.list(1).items->rowCount(), 6);
}

TEST_F(DiscoverPages, BrokenFiltersCloseThePageAndLayoutsFallBack) {
    const struct {
        const char* moreKeys;
        const char* toast;
    } cases[] = {
        {"{not json}", "错误!无法处理JSON,请检查MoreKeys"},
        {R"({"requestFilters":[{"key":"k","items":[]}]})", nullptr},  // filters that cannot be read
    };
    for (const auto& c : cases) {
        toasts.messages.clear();
        SiteRule broken = rule("sample-novel");
        (*broken.discoverRules)[1].searchRule->moreKeys = QString::fromUtf8(c.moreKeys);
        const Controller controller(broken);
        EXPECT_TRUE(controller.failed()) << c.moreKeys;
        ASSERT_EQ(toasts.messages.size(), 1);
        if (c.toast)
            EXPECT_EQ(toasts.messages.front(), QString::fromUtf8(c.toast));
        else
            EXPECT_TRUE(toasts.messages.front().startsWith(QStringLiteral("错误!")));
    }
    // A search rule's broken filters close the discover page too.
    SiteRule searchBroken = rule("sample-novel");
    searchBroken.searchRule->moreKeys = QStringLiteral("{oops}");
    EXPECT_TRUE(Controller(searchBroken).failed());

    // No discover rules: one list without filters that answers failure without a word.
    toasts.messages.clear();
    SiteRule bare = rule("sample-novel");
    bare.discoverRules = std::nullopt;
    bare.searchRule->displayType = 12;  // no such layout: the list
    Controller plain(bare);
    EXPECT_EQ(plain.tabCount(), 1);
    EXPECT_FALSE(plain.list(0).filters);
    EXPECT_EQ(plain.list(std::nullopt).displayType, DisplayType::list);
    EXPECT_EQ(runTask(plain.refresh(0)), LoadOutcome::Failure);
    EXPECT_TRUE(toasts.messages.isEmpty());
    EXPECT_EQ(Controller(rule("sample-comic")).list(0).displayType, DisplayType::grid2);
}

TEST_F(DiscoverPages, SearchOnOneSiteKeepsTheHistory) {
    const QString title = Sample::library().books.at(4).title;
    Controller controller(rule("sample-novel"), title);
    // What the page does when the controller asks for its search list's refresh.
    QObject::connect(&controller, &Controller::refreshWanted, &controller,
                     [&controller](std::optional<int> list) { launch(keep(controller.refresh(list), nullptr)); });
    EXPECT_TRUE(controller.showSearchList());
    EXPECT_EQ(controller.searchText(), title);
    // The keyword's search starts by itself.
    ASSERT_TRUE(waitUntil([&] { return controller.list(std::nullopt).items->rowCount() > 0; }));
    EXPECT_EQ(titles(controller.list(std::nullopt)).front(), title);
    ASSERT_TRUE(waitUntil([&] { return controller.historyKeyWords() == QStringList{title}; }));

    // Switching to the history drops the results; an empty search is recorded too.
    controller.setShowSearchList(false);
    EXPECT_EQ(controller.list(std::nullopt).items->rowCount(), 0);
    controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return controller.historyKeyWords() == QStringList({QString(), title}); }));
    runTask(controller.removeHistory(QString()));
    ASSERT_TRUE(waitUntil([&] { return controller.historyKeyWords() == QStringList{title}; }));
    runTask(controller.clearHistory());
    ASSERT_TRUE(waitUntil([&] { return controller.historyKeyWords().isEmpty(); }));
}

TEST_F(DiscoverPages, SearchFiltersReachTheRuleAsAStatement) {
    // A rule that fetches nothing and lists what it was given as filters, as one work's name.
    SiteRule echo = rule("sample-novel");
    echo.searchRule->requestUrl = QStringLiteral("null");
    echo.searchRule->list =
        QStringLiteral("@js:return [{f: JSON.stringify(params.filters === undefined ? 'none' : params.filters)}]");
    echo.searchRule->title = QStringLiteral("$.f");
    echo.searchRule->detailUrl = QStringLiteral("$.f");
    const auto given = [](Controller& controller) {
        EXPECT_EQ(runTask(controller.refresh(std::nullopt)), LoadOutcome::Success);
        return titles(controller.list(std::nullopt)).value(0);
    };
    Controller bare(echo);
    EXPECT_EQ(given(bare), QStringLiteral("\"none\""));

    echo.searchRule->moreKeys = QStringLiteral(
        R"({"requestFilters":[{"key":"sort","items":[{"title":"新","value":"new"},{"title":"旧","value":"old"}]}]})");
    Controller filtered(echo);
    ASSERT_TRUE(filtered.list(std::nullopt).filters);
    EXPECT_EQ(filtered.list(std::nullopt).filters->title, QStringLiteral("search"));
    EXPECT_EQ(given(filtered), QStringLiteral(R"({"sort":"new"})"));
    filtered.selectFilter(std::nullopt, 0, QStringLiteral("old"));
    EXPECT_EQ(given(filtered), QStringLiteral(R"({"sort":"old"})"));

    // A filter without key fails the load, and the list keeps what it showed.
    filtered.list(std::nullopt).filters->requestFilters[0].key = std::nullopt;
    toasts.messages.clear();
    EXPECT_EQ(runTask(filtered.refresh(std::nullopt)), LoadOutcome::Failure);
    EXPECT_EQ(toasts.messages.size(), 1);
    EXPECT_EQ(filtered.list(std::nullopt).items->rowCount(), 1);
}

TEST_F(DiscoverPages, TheLoginCookieLandsInTheHeadersAndOpensTheShelf) {
    SiteRule novel = rule("sample-novel");
    novel.httpHeaders = QStringLiteral(R"({"Accept":"text/html","cookie":"old=1"})");
    runTask(SiteRuleManage::update(novel));
    Controller controller(novel);
    runTask(controller.setLoginCookie(QString()));  // the login page gave nothing: nothing changes
    EXPECT_EQ(stored(novel).httpHeaders, novel.httpHeaders);

    runTask(controller.setLoginCookie(QStringLiteral("sample_session=signed-in")));
    const Json headers = JsonText::parse(stored(novel).httpHeaders.value_or(QString()));
    EXPECT_EQ(headers, (Json{{"Accept", "text/html"}, {"Cookie", "sample_session=signed-in"}}));
    EXPECT_EQ(controller.siteRule().httpHeaders, stored(novel).httpHeaders);
    EXPECT_EQ(runTask(controller.refresh(1)), LoadOutcome::Success);
    EXPECT_EQ(controller.list(1).items->rowCount(), 7);  // every fifth book
}

TEST_F(DiscoverPages, ComicCoversAreDecipheredThroughTheRuleScript) {
    const SiteRule comic = rule("sample-comic");
    auto controller = std::make_unique<Controller>(comic);
    ASSERT_TRUE(controller->decryptId());
    const auto decryptor = DecryptDispatcher::get(*controller->decryptId());
    ASSERT_TRUE(decryptor);
    const QByteArray plain = QByteArray::fromStdString(SamplePictures::cover(QStringLiteral("comic"), 2));
    QByteArray enciphered = plain;
    for (char& byte : enciphered) byte = char(byte ^ 0x5A);
    EXPECT_EQ(runTask((*decryptor)(enciphered, site->url(QStringLiteral("/img/comic-cover/2.png")))), plain);
    // The address enters the script as data: quotes and script text in it change nothing.
    EXPECT_EQ(runTask((*decryptor)(enciphered, QStringLiteral("http://h/comic-cover/'};throw 1;//\"\n"))), plain);
    EXPECT_TRUE(toasts.messages.isEmpty());

    // Answers of other shapes, and a failing script: a toast, and the bytes as they came.
    const struct {
        const char* script;
        QByteArray expected;
        const char* toast;
    } cases[] = {
        {"return {bytes: [255, 216, 255]};", QByteArray("\xff\xd8\xff"), nullptr},
        {"return [1, 2, 258];", QByteArray("\x01\x02\x02"), nullptr},
        {"return 'text';", QByteArray("raw"), "![解密图片]返回数据格式不对 - [list]"},
        {"throw new Error('坏了');", QByteArray("raw"), "!Error: 坏了 - [list]"},
    };
    for (const auto& c : cases) {
        toasts.messages.clear();
        SiteRule scripted = comic;
        scripted.siteId = QStringLiteral("comic-") + QString::number(qHash(QString::fromUtf8(c.script)));
        scripted.coverDecryptJs = QString::fromUtf8(c.script);
        const Controller other(scripted);
        EXPECT_EQ(runTask((*DecryptDispatcher::get(*other.decryptId()))("raw", QStringLiteral("u"))), c.expected)
            << c.script;
        EXPECT_EQ(toasts.messages, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList()) << c.script;
    }

    // A blank script decrypts nothing; a closed controller's decryptor is gone, and a job that was
    // waiting when it closed fails.
    SiteRule blank = comic;
    blank.coverDecryptJs = QStringLiteral("  \n ");
    EXPECT_FALSE(Controller(blank).decryptId());
    const QString id = *controller->decryptId();
    QPointer<Controller> guard(controller.get());
    controller.reset();
    EXPECT_FALSE(DecryptDispatcher::get(id));
    EXPECT_THROW(runTask(Controller::decrypt(guard, comic, enciphered, QStringLiteral("u"))), std::runtime_error);
}

TEST_F(DiscoverPages, AWorkOpensItsDetailOrItsContentAsTheRuleSwapsThem) {
    for (const bool swapped : {false, true}) {
        pushed.clear();
        SiteRule novel = rule("sample-novel");
        novel.switchLongPressWithList = swapped;
        Controller controller(novel);
        auto work = std::make_shared<SearchItem>(SearchItem::create({.url = QStringLiteral("/novel/book/3")}));
        controller.onOpenContent(work);
        controller.onOpenDetail(work);
        settleEvents();
        ASSERT_EQ(pushed.size(), 2u);
        EXPECT_EQ(pushed[0].first, swapped ? QStringLiteral("/novel") : QStringLiteral("/detail"));
        EXPECT_EQ(pushed[1].first, swapped ? QStringLiteral("/detail") : QStringLiteral("/novel"));
        EXPECT_EQ(RouteArguments::work(pushed[0].second), work);  // the same work, shared
        EXPECT_EQ(RouteArguments::rule(pushed[0].second).siteId, novel.siteId);
        while (navigator.depth() > 1) navigator.pop();
    }
}
