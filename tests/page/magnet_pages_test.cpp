// The magnet page on the real streaming server and a local seeder, its file picker and history, and the
// directory browser.
#include "database/magnet_config_item.h"
#include "media/bt_server_api.h"
#include "page/magnet/file_manager_view.h"
#include "page/magnet/magnet_controller.h"
#include "page/magnet/magnet_select_view.h"
#include "page/magnet/magnet_view.h"
#include "platform/wake_lock.h"
#include "support/network_namespace.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/torrent_seeder.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/event_bus.h"
#include "widget/app_bar.h"
#include "widget/route_arguments.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Creates the folders first, since QFile::open() does not make them. The size is exact, so the
// default of one byte shows up as "1B" in the listing.
void touch(const QString& path, int size = 1) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'x'));
}

// Joins the rows in the order of the model, so one comparison checks both which entries are there
// and how they are sorted.
std::string names(const FileManagerModel& model) {
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row) list << model.entry(row).fileName();
    return list.join(u' ').toStdString();
}

// Sets up a main navigator with the routes that the magnet page leads to. The file browser and the
// picker are the real views, while the video route only notes its arguments and shows an empty
// page, so a test can check what would be played without a player.
class MagnetPages : public ::testing::Test {
protected:
    MagnetPages() {
        Navigator::setMain(&navigator);
        navigator.addRoute(QStringLiteral("/fileManagerView"), [this](const QVariantMap& arguments) {
            browsed << arguments.value(QStringLiteral("currentDirPath")).toString();
            return new FileManagerView(browsed.last());
        });
        navigator.addRoute(QStringLiteral("/magnetSelectView"), [](const QVariantMap& arguments) {
            return new MagnetSelectView(arguments.value(QStringLiteral("result")).value<TorrentDetailResult>(),
                                        arguments.value(QStringLiteral("returnMode")).toBool());
        });
        navigator.addRoute(QStringLiteral("/video"), [this](const QVariantMap& arguments) {
            played << arguments;
            return new Page;
        });
        navigator.setRoot(new QWidget, QStringLiteral("/appinit"));
        navigator.resize(420, 800);
        navigator.show();
    }
    // The navigator is a member and still alive here, so the main pointer is cleared before it can
    // dangle.
    ~MagnetPages() override { Navigator::setMain(nullptr); }

    ScratchFolders scratch;
    ToastSpy toasts;
    Navigator navigator;
    QStringList browsed;
    QList<QVariantMap> played;
};

}  // namespace

TEST_F(MagnetPages, TheBrowserListsFoldersFirstAndDeletesOnlyWhatItShows) {
    const QString root = scratch.root() + QStringLiteral("/browse");
    for (const char* file : {"b.txt", "a.txt", "A/inner.txt", "C/deep/x.bin"})
        touch(root + u'/' + QString::fromLatin1(file));
    // This folder lies outside the browsed one and can be reached only through the link, so it
    // shows whether a delete follows links.
    touch(scratch.root() + QStringLiteral("/kept/precious.txt"));
    QFile::link(scratch.root() + QStringLiteral("/kept"), root + QStringLiteral("/link"));

    navigator.push(QStringLiteral("/fileManagerView"), {{QStringLiteral("currentDirPath"), root}});
    auto* page = qobject_cast<FileManagerView*>(navigator.currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->findChild<AppBar*>()->title(), root);
    // The link counts as a folder because it points to one. Folders and files are each sorted by
    // name.
    EXPECT_EQ(names(*page->model()), "A C link a.txt b.txt");
    // Row 3 is the first file after three folders. Its text has a line each for name, date and
    // size; the date varies, so only the start and the end are compared.
    const QString fileRow = page->model()->data(page->model()->index(3), Qt::DisplayRole).toString();
    EXPECT_TRUE(fileRow.startsWith(QStringLiteral("a.txt\n创建日期:"))) << fileRow.toStdString();
    EXPECT_TRUE(fileRow.endsWith(QStringLiteral("\n文件大小:1B"))) << fileRow.toStdString();

    page->deleteRow(2);  // the link, not the folder it points to
    EXPECT_TRUE(QFile::exists(scratch.root() + QStringLiteral("/kept/precious.txt")));
    page->deleteRow(1);  // a folder with everything below it
    // Rows are numbered anew after each delete: without the link the list was A, C, a.txt, b.txt,
    // so row 1 was C.
    EXPECT_EQ(names(*page->model()), "A a.txt b.txt");
    EXPECT_TRUE(toasts.messages.isEmpty());
    QFile::remove(root + QStringLiteral("/b.txt"));  // gone behind the page's back
    // Row 2 is b.txt by now. The delete fails and is reported, and the row still goes, so the list
    // matches the disk again.
    page->deleteRow(2);
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("删除失败: b.txt")});
    EXPECT_EQ(names(*page->model()), "A a.txt");

    // No folder, or no path at all, is an empty page: an empty path is never read as the working folder.
    for (const QString& path : {root + QStringLiteral("/missing"), QString()}) {
        FileManagerView other(path);
        EXPECT_EQ(other.model()->rowCount(), 0) << path.toStdString();
    }
}

TEST_F(MagnetPages, AMagnetIsParsedOnceIntoHistoryAndItsFilePlaysAsAMagnetWork) {
    KORVI_IN_NETWORK_NAMESPACE(QString());
    // Has to be set before the magnet page starts the server. The last check of this test expects
    // the cache button to open this very folder.
    qputenv("BTSERVER_DATA", (scratch.root() + QStringLiteral("/bt")).toUtf8());
    MagnetConfigLive::set(MagnetConfigItem::defaultConfig());
    std::int64_t now = 1'700'000'000'000'000;
    // The clock reads now by reference, so adding to the variable moves the time for the code
    // under test.
    const Clock::Override clock([&] { return now; });
    const TorrentSeeder seeder(scratch.root() + QStringLiteral("/seed"), QStringLiteral("show"),
                               {{QStringLiteral("S1/e1.mkv"), 70'000}, {QStringLiteral("notes.txt"), 10}});

    auto* view = new MagnetView(QStringLiteral("not a link"));
    navigator.pushPage(view, QStringLiteral("/btServerView"));
    // Opening the page starts the server, and parsing needs it to run. The button is enabled even
    // for a text that is no link, as the text is judged only when it is parsed.
    ASSERT_TRUE(waitUntil([] { return BTServerApi::instance().running(); }, 20000));
    EXPECT_TRUE(view->parseButton()->isEnabled());
    EXPECT_TRUE(WakeLock::held()) << "the display stays on while the page is open";
    view->parse();
    settleEvents();
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("请输入磁力链接")});
    EXPECT_TRUE(view->controller()->history().empty());

    eventBus().fire(MagnetUpdateEvent{seeder.magnet(QStringLiteral("show"))});
    ASSERT_TRUE(waitUntil([&] { return view->linkField()->toPlainText().startsWith(u"magnet:"); }));
    EXPECT_EQ(navigator.currentPage(), view) << "a link that arrives is not parsed";
    view->parse();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MagnetSelectView*>(navigator.currentPage()); }, 30000));
    auto* picker = qobject_cast<MagnetSelectView*>(navigator.currentPage());
    // The picker does not give way to the back action, so the test takes it away with close().
    EXPECT_FALSE(picker->canGoBack());
    ASSERT_EQ(picker->model()->rowCount(), 2);
    EXPECT_EQ(picker->model()->entry(0).name, QStringLiteral("S1/e1.mkv"));
    // 70000 bytes divided by 1024 are 68.359, shown with two decimals as 68.36K.
    EXPECT_EQ(picker->model()->data(picker->model()->index(0), Qt::UserRole).toString(),
              QStringLiteral("文件大小:68.36K"));

    picker->play(0);
    ASSERT_EQ(played.size(), 1);
    const auto work = RouteArguments::work(played[0]);
    const auto rule = RouteArguments::rule(played[0]);
    const QString address = picker->addressOf(0);
    // The address is made of the server's port, the info hash and the path within the torrent, so
    // later picks of the same file give the same address.
    EXPECT_EQ(address, MagnetFiles::streamAddress(BTServerApi::instance().bindPort(), seeder.infoHash(),
                                                  QStringLiteral("S1/e1.mkv")));
    EXPECT_EQ(work->siteId, QStringLiteral("magnet"));
    EXPECT_EQ(work->siteType, 2);
    EXPECT_EQ(work->enableUpdate, false);
    // The address serves both as the work's own and as that of its single chapter.
    EXPECT_EQ(work->url, address);
    ASSERT_EQ(work->chapterList().size(), 1u);
    EXPECT_EQ(work->chapterList()[0].url, address);
    EXPECT_EQ(rule.siteId, QStringLiteral("magnet"));
    navigator.pop();
    EXPECT_EQ(navigator.currentPage(), picker) << "the picker stays beneath the video page";
    navigator.close(picker);

    // Five seconds on, in microseconds. History keeps milliseconds, so a row written anew would
    // read 1'700'000'005'000 in place of 1'700'000'000'000.
    now += 5'000'000;
    view->parse();  // the same link again: one row, with the time of the first parse
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MagnetSelectView*>(navigator.currentPage()); }, 30000));
    navigator.close(navigator.currentPage());
    const auto history = view->controller()->history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].time, 1'700'000'000'000);

    // Return mode: "播放" hands back the address, "退出" nothing.
    const auto result = runTask(BTServerApi::instance().addMagnet(seeder.magnet(QStringLiteral("show"))), 30000);
    ASSERT_TRUE(result);
    for (const bool choose : {true, false}) {
        // The task ends only once the picker is left, so it is held here while the test acts on
        // the picker and awaited afterwards.
        auto chosen = MagnetSelectView::chooseStreamAddress(*result);
        settleEvents();
        auto* returning = qobject_cast<MagnetSelectView*>(navigator.currentPage());
        ASSERT_TRUE(returning);
        if (choose)
            returning->play(0);
        else
            returning->findChild<QPushButton*>()->click();
        EXPECT_EQ(runTask(std::move(chosen)), choose ? std::optional(address) : std::nullopt);
    }
    // Still the one entry from the first play: in return mode the address goes back to the caller
    // and no video page is opened.
    EXPECT_EQ(played.size(), 1);
    // A rule's magnet content on the video page: the server runs, so only the parse is reported.
    QStringList lines;
    auto resolved = MagnetSelectView::resolveMagnet(seeder.magnet(QStringLiteral("show")),
                                                    [&lines](const QString& line) { lines << line; });
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MagnetSelectView*>(navigator.currentPage()); }, 30000));
    qobject_cast<MagnetSelectView*>(navigator.currentPage())->play(0);
    EXPECT_EQ(runTask(std::move(resolved)), address);
    EXPECT_EQ(lines, QStringList{QStringLiteral("正在解析磁力...")});

    view->controller()->setTimeOutText(QStringLiteral("5"));
    // This text is no number in digits, so it is ignored and the 5 set before stays.
    view->controller()->setTimeOutText(QStringLiteral("五"));
    EXPECT_EQ(MagnetConfigLive::get().timeOut, 5);
    // The history was copied before the later parses, so equal sizes show that the picks in return
    // mode added no row.
    EXPECT_EQ(history.size(), MagnetConfigLive::get().history->size());
    // The button leads to the file browser route, which notes the requested folder in browsed.
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == u"管理缓存") button->click();
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed[0], scratch.root() + QStringLiteral("/bt"));
}
