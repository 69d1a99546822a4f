// Writes a picture of every page and main dialog, light and dark, narrow, wide and at full-HD width:
//   korvi_screenshots DIR [PREFIX]
// Each picture is named <page>-<light|dark>-<narrow|wide|full>.png. The program runs on scratch folders, with the
// sample site's rules imported and a shelf of its books.
#include "api/api_from_rule.h"
#include "app/application.h"
#include "app/loading_page.h"
#include "app/shell.h"
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/profile.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "media/audio_handler.h"
#include "media/cast_controller.h"
#include "media/player_instance.h"
#include "page/debug/debug_site_rule_model.h"
#include "page/debug/debug_site_rule_page.h"
#include "page/detail/detail_controller.h"
#include "page/detail/detail_page.h"
#include "page/favorite/favorite_controller.h"
#include "page/favorite/favorite_page.h"
#include "page/home/home_page.h"
#include "page/magnet/magnet_select_view.h"
#include "page/manga/manga_page.h"
#include "page/manga/manga_page_model.h"
#include "page/manga/manga_view.h"
#include "page/novel/novel_page.h"
#include "page/novel/novel_view.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/edit_site_page.h"
#include "page/rules/check_rule_view.h"
#include "page/rules/manage_site.h"
#include "page/rules/manage_site_controller.h"
#include "page/search/change_source_controller.h"
#include "page/search/global_search_controller.h"
#include "page/search/global_search_page.h"
#include "page/settings/about_page.h"
#include "page/video/video_player_model.h"
#include "page/video/video_player_page.h"
#include "page/video/video_player_view.h"
#include "page/video/video_surface.h"
#include "sample_site.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "utils/toast.h"
#include "widget/cast_device_dialog.h"
#include "widget/code_editor.h"
#include "widget/dialog.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/theme.h"
#include "widget/toast_overlay.h"
#include "widget/work_list_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// Runs the event loop for a fixed stretch, for things the code has no condition to poll: layouts,
// animations, a closing panel. Unlike waitUntil it takes its whole time even when nothing is left
// to do, so a longer default would be paid after every picture.
void settle(int ms = 150) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The condition is tested before the clock is read, so one that already holds returns at once
// without handling an event, and one that comes true during the last turn still counts after the
// limit. A time-out is no error to the openers: they ignore the result and the picture shows
// whatever is there by then. Only main's wait for the home screen acts on false.
bool waitUntil(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        // The condition can change only while events run, since the pages load on this same
        // thread's event loop. The 10 ms bound brings the loop back to test it even when events
        // keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One screen: how to reach it from the home screen, and how to leave it again.
struct Screen {
    // Both the first part of the picture's file name and what PREFIX is matched against, so two
    // screens of one name would overwrite each other's picture.
    QString name;
    // Has to return while the screen still stands, because main takes the picture afterwards.
    // Anything that ends only with the user's answer is therefore started and left running, not
    // waited for.
    std::function<void(Shell&)> open;
    // Pops back to the home page at depth 1. That undoes pushed pages only: a screen that changes
    // a tab, the shelf's layout, a dialog, a cast or the playing sound brings its own close.
    std::function<void(Shell&)> close = [](Shell& shell) {
        while (shell.navigator()->depth() > 1) shell.navigator()->pop();
    };
};

// The label is only the way to find the row: the click goes to its parent widget and, without a
// position, lands in the parent's centre. The text must match in full, the first visible match is
// taken, and no match leaves the screen as it was.
void clickRow(Shell& shell, const QString& text) {
    for (QLabel* label : shell.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text && label->parentWidget()) {
            QTest::mouseClick(label->parentWidget(), Qt::LeftButton);
            return;
        }
    }
}

// The home screen's tab of that label, clicked in the rail or the bar.
void openTab(Shell& shell, const QString& label) {
    // The rail and the bar may both exist while one of them is shown, depending on the window's
    // width, so hidden ones are passed over. An invalid rectangle means there is no such
    // destination. The rectangle is in the widget's own coordinates, as mouseClick expects.
    for (NavigationBase* navigation : shell.findChildren<NavigationBase*>()) {
        const QRect at = navigation->destinationRect(label);
        if (navigation->isVisible() && at.isValid()) QTest::mouseClick(navigation, Qt::LeftButton, {}, at.center());
    }
}

// The shelf in another layout, put back when the picture is taken.
void setShelfLayout(Shell& shell, std::int64_t type) {
    // Taken by reference, so that the assignment below reaches the program's own record. Nothing
    // is done before that record exists.
    auto& record = AppDataUniqueMange::appDataUnique();
    if (!record) return;
    record->favoriteDisplayType = type;
    // Assigning the field tells no page about it, so the pages standing now are asked to read the
    // layout again.
    for (FavoritePage* page : shell.findChildren<FavoritePage*>()) page->controller()->reloadLayout();
}

// The sample site's rules, and a shelf of its books: read and unread, updated, in two groups.
void fillLibrary(const SampleSite& site) {
    // The rules go in first: nearly all openers below look their rule up by id and push no page
    // without it. The site must be running by now, since the covers further down are given as full
    // addresses on it.
    std::vector<SiteRule> rules;
    for (const QString& id : SampleSite::ruleIds())
        rules.push_back(SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(id)))));
    runTask(SiteRuleManage::updateAll(std::move(rules)));
    for (const char* keyword : {"青云", "一个名字很长很长的故事", "山海"})
        runTask(SearchHistoryManage::addAndUpdateSearchKey({.time = 1, .keyWord = QString::fromUtf8(keyword)}));
    // The groups exist before the works that name them. Only the first gets works; the one with
    // the long name stays empty and is there to show how such a name is laid out.
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("在读")));
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("收藏夹里很长很长的一个分组名字")));
    std::vector<SearchItem> works;
    // Nine books make enough of a shelf for the cases below to mix. at() throws if the sample
    // library ever holds fewer, instead of reading past its end.
    for (int i = 0; i < 9; ++i) {
        const Sample::Book& book = Sample::library().books.at(size_t(i));
        SearchItem work = SearchItem::create({.siteName = QStringLiteral("示例书屋"),
                                              .siteId = QStringLiteral("sample-novel"),
                                              .cover = site.url(QStringLiteral("/img/cover/novel-%1.png").arg(book.id)),
                                              .name = book.title,
                                              .author = QStringList{book.author},
                                              .lastChapter = Sample::chapterTitle(book.id, book.chapters),
                                              .url = QStringLiteral("/novel/book/%1").arg(book.id),
                                              .siteType = SiteType::novel});
        // The chapters are stored with the work, so the reader and the shelf have them without
        // asking the site. They are numbered from 1 while the list counts from 0: chapter c stands
        // at index c - 1.
        auto& chapters = work.mutableChapters();
        for (int c = 1; c <= book.chapters; ++c) {
            ChapterItem chapter;
            chapter.name = Sample::chapterTitle(book.id, c);
            chapter.url = QStringLiteral("/novel/book/%1/%2.html").arg(book.id).arg(c);
            chapters.push_back(std::move(chapter));
        }
        work.chaptersCount = book.chapters;
        // Two of three books count as read; those at i = 2, 5 and 8 keep no reading position and
        // so appear as unread.
        if (i % 3 != 2) {
            // Spreads the positions over the books and stays within the list, for any book with at
            // least one chapter. With i = 4 and 10 chapters, 28 % 10 gives index 8, and the title
            // below is that of chapter 9, as titles count from 1.
            work.durChapterIndex = i * 7 % book.chapters;
            work.durChapter = Sample::chapterTitle(book.id, i * 7 % book.chapters + 1);
            // Falls as i grows, so the first book is the one read last. Only the order matters
            // here, not the moment.
            work.lastReadTime = 1000 - i;
        }
        // Marks the books at i = 1 and 5 as updated. Both are read ones, one inside the group and
        // one outside it.
        work.updateFlag = i % 4 == 1;
        // Books 0 to 3 go into the group; 4 to 8 carry an empty name, which is how a work without
        // a group is written here.
        work.group = i < 4 ? QStringLiteral("在读") : QString();
        works.push_back(std::move(work));
    }
    runTask(FavoriteManage::updateAll(std::move(works)));
}

// A novel of the sample site in the reader: its first favourite, at its second chapter.
void openNovel(Shell& shell) {
    const auto favorites = FavoriteManage::list();
    if (favorites.empty()) return;
    // The reader gets its own copy of the item, so the position set below does not move the one on
    // the shelf, which other screens open too.
    auto work = std::make_shared<SearchItem>(*favorites.front().searchItem);
    work->chapterList();  // the chapters come along
    // Counts from 0, so 1 is the second chapter.
    work->durChapterIndex = 1;
    work->durContentIndex = 0;
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (rule) shell.navigator()->push(QStringLiteral("/novel"), RouteArguments::ofWork(*rule, work));
    waitUntil(
        [&] {
            // The current page is asked for anew on each turn, and the cast gives null while it is
            // some other page. A page count above zero means that the chapter's text has arrived
            // and been laid out, which the mere presence of the page does not tell.
            auto* page = qobject_cast<NovelPage*>(shell.navigator()->currentPage());
            return page && page->view()->pageCount() > 0;
        },
        5000);
}

// Esc closes the open panel first, as a reader would; then the page goes.
void closePanelAndPage(Shell& shell) {
    // Keys go to the widget with the focus, as they would from a keyboard. An offscreen window may
    // have none, and then the shell takes the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
    // The panel gets time to close before its page is popped from under it.
    settle(300);
    while (shell.navigator()->depth() > 1) shell.navigator()->pop();
}

// A discover route on a stored rule of the sample site, shown once its first works are in.
void openDiscover(Shell& shell, const char* siteId, const char* route, QVariantMap more = {}) {
    // Yields a copy of the stored rule, or nothing when no rule has that id; then no page is
    // pushed and the picture shows the screen before.
    const auto stored = runTask(SiteRuleManage::findSiteRuleWithId(QString::fromLatin1(siteId)));
    if (!stored) return;
    // `more` was passed by value, so adding the rule changes no map of the caller. A "siteRule"
    // already in it would be replaced.
    more.insert(QStringLiteral("siteRule"), QVariant::fromValue(*stored));
    shell.navigator()->push(QString::fromLatin1(route), more);
    waitUntil(
        [&] {
            // A page may build its list before it has a model, and the model before its first
            // works, so all three are tested in that order. Only the first list is looked at: with
            // several, the others may still be loading.
            const auto views = shell.navigator()->currentPage()->findChildren<WorkListView*>();
            return !views.isEmpty() && views.front()->model() && views.front()->model()->rowCount() > 0;
        },
        5000);
    settle(800);  // covers, deciphered where the site enciphers them
}

// Null when the current page is of another kind, as after a push that did not happen. manga() and
// video() below work the same way, and callers test the result before using it.
NovelPage* novel(Shell& shell) { return qobject_cast<NovelPage*>(shell.navigator()->currentPage()); }

// Global search as its own page: its history, or the hits of a keyword searched on every rule.
GlobalSearchPage* openSearch(Shell& shell, const QString& keyword) {
    // With an empty keyword nothing is submitted, and the page stands as it opens, with its
    // history.
    shell.navigator()->push(QStringLiteral("/globalSearch"));
    auto* page = qobject_cast<GlobalSearchPage*>(shell.navigator()->currentPage());
    if (page && !keyword.isEmpty()) {
        page->submit(keyword);
        // Progress reaches 1 once the rules have been searched. A rule that hangs costs at most
        // the default ten seconds, after which the hits so far are shown.
        waitUntil([page] { return page->controller()->progress() >= 1.0; });
        // The keyword is put in the box after the search, as submit() was called directly and not
        // through typing. The hit list is switched on last, so that nothing the page does on a
        // change of text can hide it again.
        page->searchBox()->setText(keyword);
        page->controller()->setShowSearchList(true);
    }
    return page;
}

MangaPage* manga(Shell& shell) { return qobject_cast<MangaPage*>(shell.navigator()->currentPage()); }

// A comic of the sample site in the reader, in a mode, at the third picture of its second chapter; or one
// that the site does not have.
void openManga(Shell& shell, int mode, bool missing = false) {
    // Unlike the novel, the comic is not on the shelf: the work is made here with only its
    // address, and the page fetches the chapters from the site itself.
    const Sample::Comic& comic = Sample::library().comics.at(0);
    auto work = std::make_shared<SearchItem>(SearchItem::create(
        {.siteName = QStringLiteral("示例漫画"),
         .siteId = QStringLiteral("sample-comic"),
         .name = missing ? QStringLiteral("一部网站上没有的漫画，标题很长很长很长很长很长很长很长") : comic.title,
         .url = QStringLiteral("/comic/%1").arg(missing ? 9999 : comic.id),
         .siteType = SiteType::comic}));
    work->durChapterIndex = 1;
    work->durContentIndex = 3;
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (!rule) return;
    // The reading mode is a setting of the profile, not an argument of the route, so it is set
    // before the page is made. It outlasts the page; each use of openManga therefore sets its own.
    Profile::instance().setMangaDirection(mode);
    shell.navigator()->push(QStringLiteral("/manga"), RouteArguments::ofWork(*rule, work));
    waitUntil(
        [&] {
            // For a missing comic no picture will ever come, so the end of loading is the sign.
            // Otherwise the picture at the current place must be ready, and the list is tested for
            // being empty first, since the index means nothing before that.
            MangaPage* page = manga(shell);
            if (missing) return page && !page->model()->isLoading();
            return page && !page->model()->images().empty() &&
                   page->view()->pictureReady(page->model()->currentIndex());
        },
        8000);
}

VideoPlayerPage* video(Shell& shell) { return qobject_cast<VideoPlayerPage*>(shell.navigator()->currentPage()); }

// A video of the sample site at its eighth second with a long title, once a picture is shown; or an episode whose
// address is gone.
void openVideo(Shell& shell, bool gone = false) {
    // Works like openManga: the work is made by hand with an address on the sample site, and the
    // player page loads the episodes from there, except in the `gone` case, which brings its own
    // list.
    const Sample::Show& show = Sample::library().videos.at(0);
    auto work = std::make_shared<SearchItem>(
        SearchItem::create({.siteName = QStringLiteral("示例影院"),
                            .siteId = QStringLiteral("sample-video"),
                            .name = show.title + QStringLiteral("：一部标题很长很长很长很长很长很长很长很长的剧集"),
                            .tags = QStringList{QStringLiteral("剧情"), QStringLiteral("悬疑")},
                            .url = QStringLiteral("/video/%1").arg(show.id),
                            .siteType = SiteType::video}));
    // The list of the `gone` case has a single episode, so index 1 would lie outside it. Otherwise
    // the second episode is opened.
    work->durChapterIndex = gone ? 0 : 1;
    // In milliseconds for a video, hence the eighth second. The same field holds a place among the
    // pictures for a comic, so the number must suit the kind of work.
    work->durContentIndex = 8000;
    if (gone)
        work->chapters =
            ChapterList({ChapterItem{.name = QStringLiteral("第1集"), .url = QStringLiteral("/video/1/play/8/1")}});
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (!rule) return;
    shell.navigator()->push(QStringLiteral("/video"), RouteArguments::ofWork(*rule, work));
    waitUntil(
        [&] {
            // isLoading() gives an optional here, not a plain bool as the manga model's does:
            // loading is over when it holds no value. For a playable episode that would be too
            // early, so a painted frame is waited for instead.
            VideoPlayerPage* page = video(shell);
            if (gone) return page && !page->model()->isLoading().has_value();
            return page && page->player()->surface()->framesPainted() > 0;
        },
        10000);
    if (VideoPlayerPage* page = video(shell); page && !gone) {
        // Paused so that the picture does not depend on how long the later steps take, and with
        // the controls hidden, since "video" shows the bare player. The screens that want controls
        // or a panel bring them up after openVideo.
        page->model()->player()->pause();
        page->model()->hideController();
    }
}

// A renderer on loopback that takes every request and plays at 0:08:12 of 0:20:00, for the casting state.
std::unique_ptr<LoopbackServer>& castRenderer() {
    // Static, because the renderer has to go on answering after castVideo has returned, while the
    // picture is taken. It is handed out by reference so that castVideo can fill it and the
    // screen's close can empty it; it is null in between.
    static std::unique_ptr<LoopbackServer> server;
    return server;
}

void castVideo(Shell& shell) {
    // Casting starts from a video that already plays locally, so the page, its work and its
    // episode are in place when castTo takes over.
    openVideo(shell);
    VideoPlayerPage* page = video(shell);
    if (!page) return;
    castRenderer() = std::make_unique<LoopbackServer>();
    // The handler captures nothing of this function, as requests keep coming after its locals are
    // gone. The route is in place before the server starts, so that no request can find it
    // missing.
    castRenderer()->routes().Post("/control", [](const httplib::Request& request, httplib::Response& response) {
        const std::string action = request.get_header_value("SOAPACTION");  // "service#Name"
        const size_t hash = action.find('#');
        // The header's value is in quotes, so the closing one is cut off as well. For
        // "service#Play" with its quotes the size is 14 and the # stands at 8: from 9 on, 14 - 8 -
        // 2 = 4 characters give Play. A value without # is used whole.
        const std::string name = hash == std::string::npos ? action : action.substr(hash + 1, action.size() - hash - 2);
        // One answer serves all actions: the element's name repeats the action asked for, as SOAP
        // clients expect, and the body carries the fields of both the state and the position
        // query. An action that needs none of them can ignore them.
        response.set_content("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" + name +
                                 "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                                 "<CurrentTransportState>PLAYING</CurrentTransportState>"
                                 "<TrackDuration>0:20:00</TrackDuration><RelTime>0:08:12</RelTime></u:" +
                                 name + "Response></s:Body></s:Envelope>",
                             "text/xml");
    });
    castRenderer()->start();
    // The server runs by now, so url() gives the address it really listens on. No device search
    // takes place: the device is described by hand and passed straight to the model.
    runTask(page->model()->castTo({.key = QStringLiteral("stand-in"),
                                   .friendlyName = QStringLiteral("客厅电视"),
                                   .avTransport = QUrl(castRenderer()->url(QStringLiteral("/control")))}));
    // "-:-" is the text before the renderer has told a position. Waiting for casting() alone would
    // take the picture before the first answer, without the times.
    waitUntil([page] { return page->model()->casting() && page->model()->cast()->positionText() != u"-:-"; }, 8000);
    // openVideo hid the controls; here they belong in the picture.
    page->model()->displayController();
}

// The sample site's first audio show, playing its first episode, then paused; the handler keeps it for the
// mini player until `stopAudio`.
void openAudio(Shell& shell) {
    const Sample::Show& show = Sample::library().audio.at(0);
    auto work = std::make_shared<SearchItem>(
        SearchItem::create({.siteName = QStringLiteral("示例有声"),
                            .siteId = QStringLiteral("sample-audio"),
                            .name = show.title + QStringLiteral("：一档名字很长很长很长很长很长的节目"),
                            .author = QStringList{show.host},
                            .url = QStringLiteral("/audio/%1").arg(show.id),
                            .siteType = SiteType::audio}));
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (!rule) return;
    shell.navigator()->push(QStringLiteral("/audio"), RouteArguments::ofWork(*rule, work));
    // The handler belongs to the audio service and not to the page, which is why the sound and the
    // mini player can outlive the page and stopAudio has to clear it separately.
    AudioPlayerHandler* handler = MyAudioService::handler();
    // Beyond four seconds, so that the progress shown is plainly not zero. Pausing afterwards
    // keeps the time still while the picture is taken.
    waitUntil([handler] { return handler->playing() && handler->position() > 4000; }, 10000);
    handler->pause();
}

void stopAudio(Shell& shell) {
    while (shell.navigator()->depth() > 1) shell.navigator()->pop();
    // The page is gone before the handler is cleared, so it is not there to react to the loss of
    // what it was playing.
    settle();
    if (AudioPlayerHandler* handler = MyAudioService::handler()) runTask(handler->clear());
}

// The first favourite on its detail page, once its detail and chapters are in.
DetailPage* openDetail(Shell& shell) {
    // Gives null when the shelf is empty, the rule is not stored or the page did not come up, so a
    // caller that goes on to use the page has to test it.
    const auto favorites = FavoriteManage::list();
    if (favorites.empty()) return nullptr;
    auto work = std::make_shared<SearchItem>(*favorites.front().searchItem);
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (!rule) return nullptr;
    shell.navigator()->push(QStringLiteral("/detail"), RouteArguments::ofWork(*rule, work));
    auto* page = qobject_cast<DetailPage*>(shell.navigator()->currentPage());
    if (page) waitUntil([page] { return !page->controller()->loading(); });
    return page;
}

void clickButton(Shell& shell, const QString& text) {
    // Finds the button by its full visible text, the first match only. The 300 ms after the click
    // let a dialog open or close before the caller goes on; without a match nothing is clicked and
    // no time is spent.
    for (QAbstractButton* button : shell.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            settle(300);
            return;
        }
    }
}

// The feed of the sample site on the feed page, its first article shown.
void openFeed(Shell& shell) {
    const auto rule = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-feed")));
    if (!rule) return;
    // Feeds are not on the shelf, so a real search on the rule supplies the work to open. The
    // result may hold no list at all or an empty one, and front() needs at least one entry.
    const WorksResult feeds = runTask(APIFromRule(*rule).search(QStringLiteral("札记"), 1));
    if (!feeds.data || feeds.data->empty()) return;
    auto work = std::make_shared<SearchItem>(feeds.data->front());
    shell.navigator()->push(QStringLiteral("/rss"), RouteArguments::ofWork(*rule, work));
    // A fixed wait, as nothing of this page is polled: it has to cover both the feed and the
    // article shown from it.
    settle(2500);
}

// The debugger on the sample novel rule, a search run and the pane `segment` shown.
void openDebugger(Shell& shell, int segment) {
    auto rule = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")));
    if (!rule) return;
    // Changes only the copy handed to the debugger, not the stored rule. The script writes one log
    // line for every title it evaluates, which gives the log screens something to show, and
    // returns the title unchanged.
    rule->searchRule->title = QStringLiteral("a.title@text@js:console.log('书名:' + result); return result");
    shell.navigator()->push(QStringLiteral("/manageSite/editSite/debug"),
                            {{QStringLiteral("siteRule"), QVariant::fromValue(*rule)},
                             {QStringLiteral("type"), 0},
                             {QStringLiteral("params"), QVariant::fromValue(std::make_shared<Json>(Json::object()))}});
    auto* page = qobject_cast<DebugSiteRulePage*>(shell.navigator()->currentPage());
    if (!page) return;
    // Segment 0 shows the parameters as the page opens. The others show what a run produced, so
    // one is made first and waited for; switching the pane before that would picture it empty.
    if (segment > 0) {
        page->controller()->setParamText(QStringLiteral("{\"keyWord\": \"剑\", \"pageIndex\": 1}"));
        runTask(page->controller()->request());
    }
    page->controller()->setSegmentValue(segment);
    settle(300);
}

// The rule list with every rule selected and the check dialog open, after a run over them.
void openCheck(Shell& shell) {
    shell.navigator()->push(QStringLiteral("/manageSite"));
    auto* page = qobject_cast<ManageSite*>(shell.navigator()->currentPage());
    if (!page) return;
    // The rules load after the page opens, and selectAll() can take only those already in the
    // list. The check button is looked for last, once the rules are selected.
    waitUntil([page] { return !page->controller()->isLoading(); });
    page->controller()->setSelectMode(true);
    page->controller()->selectAll();
    clickButton(shell, QStringLiteral("校验"));
}

// The rule editor on the sample novel rule, at a tab; a long name and a filled form.
EditSitePage* openEditor(Shell& shell, int tab) {
    // Whatever an earlier screen left over the window goes first.
    for (Dialog* dialog : shell.findChildren<Dialog*>()) dialog->done(Dialog::dismissed);
    // An open panel or a closing dialog would lie over the editor in the picture, so both get 300
    // ms to go before the editor is pushed.
    for (SidePanel* panel : shell.findChildren<SidePanel*>())
        if (panel->isOpen()) panel->closePanel();
    settle(300);
    auto rule = runTask(SiteRuleManage::findSiteRuleWithId(QStringLiteral("sample-novel")));
    if (!rule) return nullptr;
    // These fill fields of a copy; the stored rule keeps its own values, and the next call starts
    // from them again.
    rule->loginUrl = QStringLiteral("/login");
    rule->desc =
        QStringLiteral("一个名字很长很长的站点简介，用来看它在预览框里是否以省略号收尾而不被截断，再长一些也无妨");
    shell.navigator()->push(QStringLiteral("/manageSite/editSite"),
                            {{QStringLiteral("siteRule"), QVariant::fromValue(rule->copyWith())}});
    auto* page = qobject_cast<EditSitePage*>(shell.navigator()->currentPage());
    // The tabs in order: 0 basic, 1 search, 2 discover, 3 recommend, 4 detail, 5 chapter, 6
    // content, as the editSite screens below use them.
    if (page) page->tabs()->setCurrentIndex(tab);
    return page;
}

// Leaves the editor without the question, whatever was changed.
void closeEditor(Shell& shell) {
    // A dialog counts as dismissed, not as answered. The settle after it lets code that waits for
    // the dialog's result run to its end while the editor still exists.
    for (Dialog* dialog : shell.findChildren<Dialog*>()) dialog->done(Dialog::dismissed);
    settle();
    // Goes through all editors under the shell and not just the current page, because another
    // page, such as editDiscover, may lie on top of the one to leave.
    for (EditSitePage* page : shell.findChildren<EditSitePage*>()) page->controller()->setCanPop(true);
    while (shell.navigator()->depth() > 1) shell.navigator()->pop();
}

// A torrent of a folder with long Chinese names, as the picker shows it.
TorrentDetailResult sampleTorrent() {
    // Lengths are in bytes: 734003200 is 700 MiB, 698351616 is 666 MiB, 2048 is 2 KiB. Path lists
    // the folders from the top with the file's name last, so the first two share a folder and the
    // third lies at the root.
    return TorrentDetailResult::fromJson(Json::parse(R"({"infoHash":"0123456789abcdef0123456789abcdef01234567",
        "detail":{"Files":[{"Length":734003200,"Path":["第一季","第01集 一个名字很长很长很长很长很长的故事.mkv"]},
                           {"Length":698351616,"Path":["第一季","第02集 风起.mkv"]},{"Length":2048,"Path":["说明.txt"]}]}})"));
}

// A folder of a few files and folders, as the server's data folder looks.
QString sampleFolder() {
    const QString root = QDir::temp().filePath(QStringLiteral("bt-server-data"));
    for (const char* name :
         {"第一季/第01集.mkv", "第二季/第01集.mkv", "一个名字很长很长很长很长很长很长的文件.mp4", "notes.txt"}) {
        const QString path = QDir(root).filePath(QString::fromUtf8(name));
        // Makes the file's parent folder with all those above it, as open() creates files but not
        // folders. For notes.txt that is the root itself. Existing files are truncated and written
        // again, so the function can run once in each pass.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, 'x'));
    }
    return root;
}

// A history of the shelf's books, read one after another.
void fillHistory() {
    // Counts down by one for each favourite, so the first one is the latest read and the order of
    // the history is the same on every run. It must follow fillLibrary, whose shelf it reads.
    std::int64_t read = 1'700'000'000'000;
    for (const auto& favorite : FavoriteManage::list()) {
        // A copy, so the new reading time goes into the history and the favourite keeps its own.
        SearchItem entry = *favorite.searchItem;
        entry.lastReadTime = read--;
        runTask(HistoryManage::update(entry));
    }
}

// main calls this anew for each theme and size, so the closures must hold nothing that a pass
// leaves behind. The order matters as well: a screen starts from what the close of the one before
// has left.
std::vector<Screen> screens() {
    const auto route = [](const char* name) {
        // Captures only the pointer, which is enough because the names passed are string literals
        // and live as long as the program. The same holds for onTab below, which reads its labels
        // as UTF-8 since they are not Latin.
        return [name](Shell& shell) { shell.navigator()->push(QString::fromLatin1(name)); };
    };
    const auto onTab = [](const char* label) {
        return [label](Shell& shell) { openTab(shell, QString::fromUtf8(label)); };
    };
    // Back to the shelf's tab, where the program starts. No page was pushed, so the default close
    // would change nothing.
    const auto leaveTab = [](Shell& shell) { openTab(shell, QStringLiteral("收藏")); };
    return {
        {QStringLiteral("favorite"), onTab("收藏")},
        {QStringLiteral("favorite-grid"), [](Shell& shell) { setShelfLayout(shell, 3); },
         [](Shell& shell) { setShelfLayout(shell, 0); }},
        {QStringLiteral("favorite-edit"),
         [](Shell& shell) {
             for (FavoritePage* page : shell.findChildren<FavoritePage*>()) {
                 page->controller()->toggleEditMode();
                 // front() needs a shelf that is not empty, which fillLibrary sees to. One work is
                 // selected so that the picture shows both the selected and the unselected look.
                 page->controller()->toogleSelect(*page->controller()->works().front());
             }
         },
         [](Shell& shell) {
             for (FavoritePage* page : shell.findChildren<FavoritePage*>()) page->controller()->toggleEditMode();
         }},
        {QStringLiteral("favorite-layout-dialog"),
         [](Shell& shell) {
             // open() returns while the dialog stands; a call that waited for the answer would
             // keep main from ever taking the picture. The page is the dialog's parent.
             for (FavoritePage* page : shell.findChildren<FavoritePage*>()) (new DialogLayoutManage(page))->open();
         },
         [](Shell& shell) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
         }},
        {QStringLiteral("settings"), onTab("我的"), leaveTab},
        {QStringLiteral("toasts"),
         [](Shell&) {
             // A short and a long message, the second to show how the text wraps. Nothing closes
             // them: main waits for the overlays to hide before it opens the next screen.
             Utils::toast(QStringLiteral("已添加到收藏夹"));
             Utils::toast(
                 QStringLiteral("规则导入完成，共导入十二条，其中三条与已有规则重复，已按最新的版本覆盖，"
                                "请在站点管理中查看"));
         }},
        {QStringLiteral("loading-failure"),
         [](Shell& shell) {
             // Laid over the shell as a plain child, not pushed on the navigator. It is in no
             // layout, so it takes its size from the shell, and the object's name is how the close
             // finds it to delete it.
             auto* page = new LoadingPage(&shell);
             page->setObjectName(QStringLiteral("failure"));
             page->setGeometry(shell.rect());
             page->showFailure(QStringLiteral("数据库文件已损坏或被其他程序占用，无法读取书架、历史记录与站点规则。"
                                              "请关闭其他实例后重试，或打开数据文件夹检查权限与剩余磁盘空间。"),
                               QDir::tempPath());
             // A child added to a window that is already shown stays hidden until it is shown
             // itself.
             page->show();
         },
         [](Shell& shell) { delete shell.findChild<LoadingPage*>(QStringLiteral("failure")); }},
        {QStringLiteral("discoverList"), onTab("发现"), leaveTab},
        {QStringLiteral("discover"), [](Shell& shell) { openDiscover(shell, "sample-novel", "/discover"); }},
        {QStringLiteral("discover-comic"), [](Shell& shell) { openDiscover(shell, "sample-comic", "/discover"); }},
        {QStringLiteral("searchOnSite"),
         [](Shell& shell) {
             openDiscover(shell, "sample-novel", "/discover/searchOnSite",
                          {{QStringLiteral("searchKeyWord"), Sample::library().books.at(3).author}});
         }},
        {QStringLiteral("detail"), [](Shell& shell) { openDetail(shell); }},
        {QStringLiteral("detail-drawer"),
         [](Shell& shell) {
             if (DetailPage* page = openDetail(shell)) {
                 page->openDrawer();
                 // The chapters have a loading flag of their own, apart from the one openDetail
                 // waits for, and the drawer would otherwise be pictured before its list is
                 // filled.
                 waitUntil([page] { return !page->controller()->chaptersLoading(); });
             }
         }},
        {QStringLiteral("favorite-dialog"),
         [](Shell& shell) {
             openDetail(shell);
             // The work comes from the shelf, so the button reads as the one that removes it.
             clickButton(shell, QStringLiteral("移出收藏"));
         },
         [](Shell& shell) {
             // Leaves the dialog by its close button, not by confirming: the first favourite is
             // needed again by the novel screens and by the later passes.
             clickButton(shell, QStringLiteral("关闭"));
             while (shell.navigator()->depth() > 1) shell.navigator()->pop();
         }},
        {QStringLiteral("history"), route("/history")},
        {QStringLiteral("manageGroup"), route("/manageGroup")},
        {QStringLiteral("rss"), openFeed},
        {QStringLiteral("novel"), openNovel},
        {QStringLiteral("novelContentFilterView"), route("/novelContentFilterView")},
        {QStringLiteral("backup"), route("/backup")},
        {QStringLiteral("BackupMangageView"), route("/BackupMangageView")},
        {QStringLiteral("WebdavManageView"), route("/WebdavManageView")},
        {QStringLiteral("editInput"),
         [](Shell& shell) {
             shell.navigator()->push(
                 QStringLiteral("/manageSite/editSite/editInput"),
                 {{QStringLiteral("ruleRowType"), QStringLiteral("requestUrl")},
                  {QStringLiteral("content"), QStringLiteral("/novel/search?q=$keyWord&page=$pageIndex")}});
         }},
        {QStringLiteral("editSite-basic"), [](Shell& shell) { openEditor(shell, 0); }, closeEditor},
        {QStringLiteral("editSite-search"), [](Shell& shell) { openEditor(shell, 1); }, closeEditor},
        {QStringLiteral("editSite-discover"), [](Shell& shell) { openEditor(shell, 2); }, closeEditor},
        {QStringLiteral("editSite-recommend"), [](Shell& shell) { openEditor(shell, 3); }, closeEditor},
        {QStringLiteral("editSite-detail"), [](Shell& shell) { openEditor(shell, 4); }, closeEditor},
        {QStringLiteral("editSite-chapter"), [](Shell& shell) { openEditor(shell, 5); }, closeEditor},
        {QStringLiteral("editSite-content"), [](Shell& shell) { openEditor(shell, 6); }, closeEditor},
        {QStringLiteral("editSite-new"), route("/manageSite/editSite"), closeEditor},
        {QStringLiteral("editSite-leave"),
         [](Shell& shell) {
             if (EditSitePage* page = openEditor(shell, 0)) {
                 // Marked as changed so that back() has something to ask about. back() is the way
                 // a user leaves and raises the question; the pop() used in closeEditor does not
                 // go through it once leaving is allowed.
                 page->controller()->markChanged();
                 shell.navigator()->back();
             }
         },
         closeEditor},
        {QStringLiteral("editSite-testParse"),
         [](Shell& shell) {
             if (EditSitePage* page = openEditor(shell, 1)) {
                 // The dialog's fields are filled by hand, result included, so the picture needs
                 // neither a run of the rule nor the site.
                 page->controller()->analyzerData() = {
                     .document = QStringLiteral(
                         "<div class=\"book\"><a class=\"title\" href=\"/novel/book/1\">青云志</a></div>"),
                     .rule = QStringLiteral("div.book a.title@text"),
                     .result = QStringLiteral("青云志")};
                 page->testParse();
             }
         },
         closeEditor},
        {QStringLiteral("editSite-quickCategories"),
         [](Shell& shell) {
             if (EditSitePage* page = openEditor(shell, 1)) page->quickCategories();
         },
         closeEditor},
        {QStringLiteral("editDiscover"),
         [](Shell& shell) {
             // The category page edits a part of the rule open in the editor below it, so it is
             // pushed only when that editor is there.
             if (openEditor(shell, 2))
                 shell.navigator()->push(QStringLiteral("/manageSite/editSite/editDiscover"),
                                         {{QStringLiteral("index"), 0}});
         },
         closeEditor},
        {QStringLiteral("category"), route("/category")},
        {QStringLiteral("localImprotPage"),
         [](Shell& shell) {
             const QString path = QDir::temp().filePath(QStringLiteral("示例本地书.txt"));
             QFile file(path);
             if (file.open(QIODevice::WriteOnly))
                 file.write(
                     QStringLiteral("序\n第一章 风起\n晨雾还没散开。\n第二章 云涌\n灯火一盏一盏亮起。\n").toUtf8());
             // Closing writes out what is still buffered, so the page that opens the path next
             // reads the whole text.
             file.close();
             shell.navigator()->push(
                 QStringLiteral("/localImprotPage"),
                 {{QStringLiteral("filePath"), path}, {QStringLiteral("extensionName"), QStringLiteral("txt")}});
         }},
        {QStringLiteral("novel-menu"),
         [](Shell& shell) {
             openNovel(shell);
             if (NovelPage* page = novel(shell)) page->setMenuShown(true);
         }},
        {QStringLiteral("novel-drawer"),
         [](Shell& shell) {
             openNovel(shell);
             if (NovelPage* page = novel(shell)) page->openDrawer();
         },
         closePanelAndPage},
        {QStringLiteral("novel-settings"),
         [](Shell& shell) {
             openNovel(shell);
             if (NovelPage* page = novel(shell)) page->openSettings();
         },
         closePanelAndPage},
        {QStringLiteral("novel-custom"),
         [](Shell& shell) {
             openNovel(shell);
             if (NovelPage* page = novel(shell)) page->openCustomTheme();
         },
         closePanelAndPage},
        {QStringLiteral("manga"), [](Shell& shell) { openManga(shell, 0); }},
        {QStringLiteral("manga-pages"), [](Shell& shell) { openManga(shell, 1); }},
        {QStringLiteral("manga-empty"),
         [](Shell& shell) {
             openManga(shell, 0, true);
             if (MangaPage* page = manga(shell)) page->model()->setShowMenu(true);
         }},
        {QStringLiteral("manga-rtl"), [](Shell& shell) { openManga(shell, 2); }},
        {QStringLiteral("manga-menu"),
         [](Shell& shell) {
             openManga(shell, 0);
             if (MangaPage* page = manga(shell)) page->model()->setShowMenu(true);
         }},
        {QStringLiteral("audio"), [](Shell& shell) { openAudio(shell); }, stopAudio},
        {QStringLiteral("audio-mini"),
         [](Shell& shell) {
             openAudio(shell);
             MyAudioService::handler()->play();  // left while playing: the mini player stays
             shell.navigator()->pop();
             settle(300);
             // Paused after the page has gone, so the time in the mini player stands still for the
             // picture.
             MyAudioService::handler()->pause();
         },
         stopAudio},
        {QStringLiteral("video"), [](Shell& shell) { openVideo(shell); }},
        {QStringLiteral("video-controls"),
         [](Shell& shell) {
             openVideo(shell);
             if (VideoPlayerPage* page = video(shell)) page->model()->displayController();
         }},
        {QStringLiteral("video-speed"),
         [](Shell& shell) {
             openVideo(shell);
             if (VideoPlayerPage* page = video(shell)) page->model()->openSpeedPanel();
         }},
        {QStringLiteral("video-full"),
         [](Shell& shell) {
             openVideo(shell);
             if (VideoPlayerPage* page = video(shell)) {
                 // Full screen comes first and the controls after it, so that they are laid out
                 // for the size in the picture.
                 page->model()->screenRotation();
                 page->model()->displayController();
             }
         },
         [](Shell& shell) {
             // screenRotation() toggles, so it is called only while the page is still in full
             // screen; otherwise it would switch it on.
             if (VideoPlayerPage* page = video(shell); page && page->model()->fullScreen())
                 page->model()->screenRotation();
             while (shell.navigator()->depth() > 1) shell.navigator()->pop();
         }},
        {QStringLiteral("video-gone"), [](Shell& shell) { openVideo(shell, true); }},
        {QStringLiteral("video-casting"), [](Shell& shell) { castVideo(shell); },
         [](Shell& shell) {
             // The cast is stopped while the renderer still runs, as stopping sends it a request.
             // The other way round, that request would have nobody to answer it.
             if (VideoPlayerPage* page = video(shell); page && page->model()->casting())
                 runTask(page->model()->cast()->stop());
             castRenderer().reset();
         }},
        {QStringLiteral("video-episodes"),
         [](Shell& shell) {
             openVideo(shell);
             if (VideoPlayerPage* page = video(shell)) page->openEpisodesSheet();
         }},
        {QStringLiteral("manga-progress"),
         [](Shell& shell) {
             openManga(shell, 1);
             if (MangaPage* page = manga(shell)) page->model()->setShowProgress(true);
         }},
        {QStringLiteral("manga-chapters"),
         [](Shell& shell) {
             openManga(shell, 0);
             if (MangaPage* page = manga(shell)) page->openChapters();
         },
         closePanelAndPage},
        {QStringLiteral("about"), [](Shell& shell) { shell.navigator()->pushPage(new AboutPage); }},
        {QStringLiteral("licence"),
         [](Shell& shell) {
             shell.navigator()->pushPage(
                 new DocumentPage(QStringLiteral("开源协议"), QStringLiteral(":/docs/LICENSE")));
         }},
        {QStringLiteral("proxySetting"), route("/proxySetting")},
        {QStringLiteral("manageSite"), route("/manageSite")},
        {QStringLiteral("improtRule"), route("/improtRule")},
        {QStringLiteral("empty"), route("/empty")},
        {QStringLiteral("globalSearch"), [](Shell& shell) { openSearch(shell, {}); }},
        {QStringLiteral("globalSearch-results"),
         [](Shell& shell) { openSearch(shell, QStringLiteral("一个名字很长很长的故事")); }},
        {QStringLiteral("globalSearch-options"),
         [](Shell& shell) {
             // The option dialog's task ends only when it is answered, so it is launched and left
             // open; runTask would wait for an answer that never comes.
             if (auto* page = openSearch(shell, QStringLiteral("一个名字很长很长的故事")))
                 launch(page->showSearchOption());
         },
         [](Shell& shell) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
             // Esc ends the dialog, and the launched task then needs a turn of the event loop to
             // finish before the page it belongs to is popped.
             settle();
             while (shell.navigator()->depth() > 1) shell.navigator()->pop();
         }},
        {QStringLiteral("changeSource"),
         [](Shell& shell) {
             // The work has no address: the name and the kind are what the other sites are
             // searched by.
             auto work =
                 std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例书屋"),
                                                                  .siteId = QStringLiteral("sample-novel"),
                                                                  .name = QStringLiteral("一个名字很长很长的故事"),
                                                                  .siteType = SiteType::novel}));
             shell.navigator()->push(QStringLiteral("/detail/changeSource"),
                                     {{QStringLiteral("searchItem"), QVariant::fromValue(work)}});
             auto* page = shell.navigator()->currentPage();
             waitUntil([page] {
                 auto* controller = page->findChild<ChangeSourceController*>();
                 // Without a controller there is no search to wait for, and true ends the wait at
                 // once instead of letting it run its full ten seconds.
                 return !controller || controller->progress() >= 1.0;
             });
         }},
        {QStringLiteral("debug-params"), [](Shell& shell) { openDebugger(shell, 0); }},
        {QStringLiteral("debug-response"), [](Shell& shell) { openDebugger(shell, 1); }},
        {QStringLiteral("debug-result"), [](Shell& shell) { openDebugger(shell, 2); }},
        {QStringLiteral("debug-protocol"), [](Shell& shell) { openDebugger(shell, 3); }},
        {QStringLiteral("debug-log"),
         [](Shell& shell) {
             openDebugger(shell, 2);
             shell.navigator()->push(QStringLiteral("/manageSite/editSite/debug/log"));
         }},
        {QStringLiteral("debug-log-entry"),
         [](Shell& shell) {
             openDebugger(shell, 2);
             shell.navigator()->push(QStringLiteral("/manageSite/editSite/debug/log"));
             settle();
             // The entry's rectangle is in the viewport's coordinates, so the click goes to the
             // viewport and not to the view. The settle before it gives the list time to lay out
             // its rows.
             if (auto* list = shell.navigator()->currentPage()->findChild<QAbstractItemView*>())
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                   list->visualRect(list->model()->index(0, 0)).center());
         },
         [](Shell& shell) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
             settle();
             while (shell.navigator()->depth() > 1) shell.navigator()->pop();
         }},
        {QStringLiteral("check-dialog"), openCheck,
         [](Shell& shell) {
             // The dialog is left by its own button before the page under it is popped.
             clickButton(shell, QStringLiteral("退出"));
             while (shell.navigator()->depth() > 1) shell.navigator()->pop();
         }},
        {QStringLiteral("btServerView"),
         [](Shell& shell) {
             shell.navigator()->push(
                 QStringLiteral("/btServerView"),
                 {{QStringLiteral("url"), QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123")}});
         }},
        {QStringLiteral("magnetSelectView"),
         [](Shell& shell) {
             shell.navigator()->push(QStringLiteral("/magnetSelectView"),
                                     {{QStringLiteral("result"), QVariant::fromValue(sampleTorrent())}});
         }},
        {QStringLiteral("fileManagerView"),
         [](Shell& shell) {
             shell.navigator()->push(QStringLiteral("/fileManagerView"),
                                     {{QStringLiteral("currentDirPath"), sampleFolder()}});
         }},
        {QStringLiteral("cast-device-dialog"),
         [](Shell& shell) {
             // Belongs to the shell, since the dialog only borrows it, and carries a name by which
             // the close finds it again.
             auto* cast = new CastController(&shell);
             cast->setObjectName(QStringLiteral("screenshotCast"));
             // The lambda captures nothing and takes both pointers as parameters: a coroutine
             // keeps its parameters in its frame, while captures would go with the temporary
             // lambda at the end of this statement, with the dialog still open.
             launch([](QWidget* host, CastController* controller) -> Task<> {
                 co_await CastDeviceDialog::exec(host, controller);
             }(shell.navigator()->currentPage(), cast));
         },
         [](Shell& shell) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
             settle();
             // Deleted only after Esc and the settle, when the dialog and the task that use the
             // controller have ended.
             delete shell.findChild<CastController*>(QStringLiteral("screenshotCast"));
         }},
        {QStringLiteral("clear-cache-dialog"),
         [](Shell& shell) {
             openTab(shell, QStringLiteral("我的"));
             // The tab's rows must be visible before the click, as clickRow passes over hidden
             // labels.
             settle();
             clickRow(shell, QStringLiteral("清理缓存"));
         },
         [](Shell& shell) {
             // Esc leaves the dialog without confirming, so the cache is kept.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell, Qt::Key_Escape);
             settle();
             openTab(shell, QStringLiteral("收藏"));
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // prepare() comes before the QApplication and setUp() after it: some Qt settings take effect
    // only before the application object exists, others need it.
    Application::prepare();
    QApplication app(argc, argv);
    Application::setUp(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvi_screenshots DIR [PREFIX]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Stands before anything that reads or writes the program's folders, and lives to the end of
    // main, so it is removed after the site and the database that use it.
    ScratchFolders folders;
    // Plays into a null output, so the audio and video screens need no sound device while their
    // position still moves on. It is set before any player is made.
    PlayerInstance::setAudioOutput(QStringLiteral("null"));
    SampleSite site;
    site.start();
    // Without the delay the search for other sources starts at once, and the changeSource screen
    // waits only for the search itself.
    ChangeSourceController::setStartDelay(std::chrono::milliseconds(0));
    Shell* shell = Application::start();
    // start() returns while the program is still loading; the home page replaces the loading page
    // once that has succeeded. The library is filled only afterwards, as its stores have to be
    // open for that.
    if (!waitUntil([&] { return qobject_cast<HomePage*>(shell->navigator()->currentPage()) != nullptr; })) {
        std::fprintf(stderr, "the home screen did not appear\n");
        return 1;
    }
    fillLibrary(site);
    fillHistory();
    settle(300);
    int written = 0;
    // Two themes by three sizes make six passes over the whole list of screens. The window is
    // resized in place, so what the shell holds carries over from one pass to the next.
    for (const auto& [theme, themeName] : {std::pair{ThemeMode::Light, "light"}, std::pair{ThemeMode::Dark, "dark"}}) {
        Theme::instance().setMode(theme);
        for (const auto& [size, sizeName] : {std::pair{QSize(420, 800), "narrow"}, std::pair{QSize(1280, 800), "wide"},
                                             std::pair{QSize(1920, 1080), "full"}}) {
            shell->resize(size);
            settle();
            for (const Screen& screen : screens()) {
                // Compares the beginning of the name with regard to case: "novel" takes novel,
                // novel-menu and novelContentFilterView, "novel-" leaves out the first and the
                // last of these.
                if (argc > 2 && !screen.name.startsWith(QString::fromLocal8Bit(argv[2]))) continue;
                // A toast of the screen before has gone first: each picture shows only its own.
                waitUntil(
                    [shell] {
                        // An overlay with nothing left to show is hidden, so one still visible
                        // means that a toast is up. After four seconds the screen is opened all
                        // the same.
                        for (const QWidget* overlay : shell->findChildren<ToastOverlay*>())
                            if (overlay->isVisible()) return false;
                        return true;
                    },
                    4000);
                screen.open(*shell);
                // The pointer rests outside the window, so that no hover layer shows in the picture.
                QCursor::setPos(shell->mapToGlobal(QPoint(shell->width() + 50, shell->height() + 50)));
                // Time for a page's transition or a panel's slide to end, beyond what the opener
                // itself has waited for.
                settle(400);
                // The three parts are filled in by a single call, so a % in one of them would not
                // be taken for a place mark. novel-menu in the dark, wide pass gives
                // novel-menu-dark-wide.png.
                const QString file = QDir(out).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(screen.name, QLatin1String(themeName), QLatin1String(sizeName)));
                // grab() paints the shell with its child widgets, so panels, dialogs and toasts
                // appear because they live inside the window; a separate window would be left out.
                // A picture that cannot be saved is not counted, and the run goes on.
                if (shell->grab().save(file)) ++written;
                screen.close(*shell);
                settle();
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(out));
    // The window closes first and gets its turn of the event loop, so that what the pages still
    // store on leaving finds the database open. Only then is the database let go, before the
    // scratch folders vanish with main.
    shell->close();
    settle();
    DataBaseUtils::setDatabase(nullptr);
    // No picture at all counts as failure, as when PREFIX matches no screen or DIR cannot be
    // written to. Status 2 is kept for a missing argument.
    return written > 0 ? 0 : 1;
}
