// What reaches the running program from outside: dropped files, links of a second start, linked
// files and magnet links, and rules pasted into the rule list.
#include "journey.h"

#include "app/links.h"
#include "app/shell.h"

#include "database/site_rule_manage.h"
#include "exchange/rule_file.h"
#include "page/rules/improt_rule_dialog.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "sample_site.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "utils/event_bus.h"
#include "widget/navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QThread>
#include <nlohmann/json.hpp>

namespace {

// Adds to the journey the ways in from outside (a drop, a second start) and the steps that end an
// import. The toasts serve as the sign that an import finished or failed.
class FromOutside : public Journey {
protected:
    // The id is also part of the name: rule("p") has the id "p" and the name "站点p", the text the
    // rule list is searched for.
    static SiteRule rule(const char* id) {
        return SiteRule::create(
            {.siteName = QStringLiteral("站点") + QString::fromUtf8(id), .siteId = QString::fromUtf8(id)});
    }
    static QByteArray ruleFile(RuleFile::Form form, std::vector<SiteRule> rules = {rule("a"), rule("b")}) {
        return RuleFile::write(SiteRuleManage::sourceObject(rules), form);
    }
    QString file(const QString& name, const QByteArray& bytes) const { return folders.file(name, bytes); }

    // Drops the files on `target`, the window when none is given, with their addresses as text too.
    void drop(const QStringList& paths, QWidget* target = nullptr) {
        if (!target) target = _shell;
        // Both events keep a pointer to this object. It can live on the stack because sendEvent()
        // returns after the event has been handled.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        data.setText(paths.join(u'\n'));
        const QPoint at = target->rect().center();
        // The enter event comes first, as in a real drag, where a target that does not accept it
        // gets no drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

    // A second start hands `items` to the program listening as `name`; it blocks while it waits for the
    // answer, so it runs on a thread of its own. Whether the program took them.
    static bool secondStart(const QString& name, const QStringList& items) {
        // Written by the second thread and read here after wait(), which makes the write visible
        // without a lock.
        bool handed = false;
        QThread* second = QThread::create([&] { handed = SingleInstance(name).handOver(items); });
        second->start();
        // Waiting has to turn the event loop, since the listening instance lives in this thread
        // and must answer. Blocking in wait() at once would keep that answer from being sent.
        const bool finished = waitUntil([&] { return second->isFinished(); });
        // Needed even when the wait above timed out: a QThread must not be destroyed while it
        // runs.
        second->wait();
        delete second;
        return finished && handed;
    }

    // Hidden dialogs are passed over, so one that is closed but not yet deleted counts as gone.
    ImprotRuleDialog* dialog() const {
        for (auto* open : _shell->findChildren<ImprotRuleDialog*>())
            if (open->isVisible()) return open;
        return nullptr;
    }
    // Imports every rule of the open dialog and waits for the count.
    void importAll(int expected) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; })) << "no import dialog";
        clickText(QStringLiteral("全选"));
        clickText(QStringLiteral("导入"));
        // For two rules the awaited text is "成功导入2条".
        const QString done = QStringLiteral("成功导入%1条").arg(expected);
        EXPECT_TRUE(waitUntil([&] { return toasts.messages.contains(done); }))
            << toasts.messages.join(u' ').toStdString();
        // Waiting for the dialog to go keeps a following import from taking the old dialog for its
        // own.
        EXPECT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
        // Without this, a second import of the same count would find the first one's message and
        // pass before it had finished.
        toasts.messages.clear();
    }
    static std::int64_t storedCount() { return SiteRuleManage::collection()->count(); }

    // A page under a route the program will have later, recording what it was opened with.
    void stubRoute(const QString& name, QList<QVariantMap>* opened) {
        // The route keeps the pointer it is given, so the list has to live for as long as the
        // route can still be opened.
        navigator()->addRoute(name, [opened](const QVariantMap& arguments) {
            opened->append(arguments);
            return new Page;
        });
    }

    // importAll() empties the messages, so a test that looks for another toast has to do so before
    // calling it.
    ToastSpy toasts;
};

}  // namespace

TEST_F(FromOutside, RuleFilesDroppedOnTheWindowAreImportedInEveryForm) {
    launch();
    std::int64_t expected = 0;
    for (const auto form : {RuleFile::Form::Plain, RuleFile::Form::Magic, RuleFile::Form::Header}) {
        // The form's number goes into the file name and the ids, so no round repeats a rule of an
        // earlier one and the stored total must grow 2, 4, 6.
        const std::string id = "form" + std::to_string(int(form));
        drop({file(QString::fromStdString(id) + QStringLiteral(".kvz"),
                   ruleFile(form, {rule((id + "x").c_str()), rule((id + "y").c_str())}))});
        importAll(2);
        EXPECT_EQ(storedCount(), expected += 2);
    }

    // A cut file is reported and opens nothing; a file of a form under the wrong key likewise.
    const QByteArray whole = ruleFile(RuleFile::Form::Magic);
    // Five bytes are taken off the end, so the file still begins as a valid one and the damage
    // lies in its tail.
    drop({file(QStringLiteral("cut.kvz"), whole.left(whole.size() - 5))});
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(toasts.messages.begin(), toasts.messages.end(),
                           [](const QString& text) { return text.startsWith(QStringLiteral("导入规则失败!")); });
    }));
    EXPECT_FALSE(dialog());
    // Still the 6 rules of the three rounds above.
    EXPECT_EQ(storedCount(), expected);
}

// The order of the paths matters. The novel comes before the first rule file and is opened; the
// epub and the second rule file come after it and are left alone.
TEST_F(FromOutside, ADropSendsBooksToTheLocalImportAndTakesOneRuleFile) {
    launch();
    QList<QVariantMap> books;
    stubRoute(QStringLiteral("/localImprotPage"), &books);
    const QString novel = file(QStringLiteral("小说.TXT"), "第一章");
    drop({novel, file(QStringLiteral("rules.JSON"), ruleFile(RuleFile::Form::Plain)),
          file(QStringLiteral("later.epub"), "epub"),
          file(QStringLiteral("second.kvz"), ruleFile(RuleFile::Form::Magic))});
    // The two rules are those of rules.JSON, whose upper-case extension is recognised too.
    importAll(2);
    ASSERT_EQ(books.size(), 1) << "paths after the rule file are not looked at";
    EXPECT_EQ(books[0][QStringLiteral("filePath")].toString(), novel);
    // The extension is handed on in lower case although the file is named .TXT.
    EXPECT_EQ(books[0][QStringLiteral("extensionName")].toString(), QStringLiteral("txt"));
}

// The user's torrent program keeps magnet links through a start; korvi links become the program's.
TEST_F(FromOutside, AStartLeavesTheUsersMagnetProgramItsLinks) {
    // The list is written and closed before launch(), so the start meets a choice the user has
    // already made.
    const QString list =
        QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("mimeapps.list"));
    QDir().mkpath(QFileInfo(list).absolutePath());
    QFile chosen(list);
    ASSERT_TRUE(chosen.open(QIODevice::WriteOnly));
    chosen.write("[Default Applications]\nx-scheme-handler/magnet=torrent.desktop\n");
    chosen.close();
    launch();
    // The korvi entry shows that the start has written the file. Checking the magnet line earlier
    // would prove nothing, as the program might not have touched it yet. The file is opened anew
    // for each look, so a replaced file is seen as well.
    ASSERT_TRUE(waitUntil([&] {
        QFile file(list);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("x-scheme-handler/korvi=korvi.desktop");
    }));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line break belongs to the check: it also fails if another program was appended to the
    // magnet entry.
    EXPECT_TRUE(file.readAll().contains("x-scheme-handler/magnet=torrent.desktop\n"));
}

TEST_F(FromOutside, ASecondStartHandsItsLinksToTheRunningProgram) {
    LoopbackServer server;
    const QByteArray served = ruleFile(RuleFile::Form::Header);
    // The handler holds its own copy of the bytes, because the server calls it on another thread.
    server.routes().Get("/r.kvz", [served](const httplib::Request&, httplib::Response& response) {
        response.set_content(served.toStdString(), "application/octet-stream");
    });
    server.start();
    launch();
    // The process id keeps the name apart from a korvi already running on this machine and from
    // other test runs.
    const QString name = QStringLiteral("korvi-journey-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    // With the window as the receiver, the connection ends when the window is destroyed.
    QObject::connect(&running, &SingleInstance::received, _shell, &Shell::deliver);

    // The first link cannot be fetched; the ones after it still arrive.
    const QString src = QString::fromUtf8(QUrl::toPercentEncoding(server.url(QStringLiteral("/r.kvz"))));
    // Four links and one dialog: ftp is refused with a toast, the second has no src, the third
    // names another action, and the last is carried out even though its third slash puts
    // "importonline" in the path and not in the host.
    const QStringList items{QStringLiteral("korvi://importonline?src=ftp://127.0.0.1/r.kvz"),
                            QStringLiteral("korvi://importonline"), QStringLiteral("korvi://other?src=") + src,
                            QStringLiteral("korvi:///importonline?src=") + src};
    EXPECT_TRUE(secondStart(name, items));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    const auto failed = [this] {
        return std::count_if(toasts.messages.begin(), toasts.messages.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("获取链接数据失败!err:只支持 http 和 https"));
        });
    };
    // Checked before importAll(), which clears the messages.
    EXPECT_TRUE(waitUntil([&] { return failed() == 1; })) << toasts.messages.join(u' ').toStdString();
    toasts.messages.clear();
    importAll(2);
    EXPECT_EQ(storedCount(), 2);
    // findChildren() also counts hidden dialogs, so this is stricter than dialog() and shows that
    // the used one was deleted.
    EXPECT_EQ(_shell->findChildren<ImprotRuleDialog*>().size(), 0) << "one dialog, for the one link that names rules";
}

// A second start in another folder names a book by a relative path, and links reach a minimised window:
// the right book opens, and the window comes to the front with the dialog a link opens.
TEST_F(FromOutside, RelativePathsOfASecondStartAndLinksToAMinimisedWindow) {
    // Stands for the folder the second start is called from, which is not the working folder of
    // the running program.
    const QString caller = QDir(folders.root()).filePath(QStringLiteral("书架"));
    QDir().mkpath(caller);
    const QString book = file(QStringLiteral("书架/相对.txt"), "第一章\n正文");
    // Bare and "./" names are joined to the caller's folder and come out as the same clean path.
    // Absolute paths and items with a scheme pass through unchanged.
    const struct {
        const char* item;
        QString resolved;
    } cases[] = {
        {"相对.txt", book},
        {"./相对.txt", book},
        {"/abs/书.txt", QStringLiteral("/abs/书.txt")},
        {"korvi://importonline?src=x", QStringLiteral("korvi://importonline?src=x")},
        {"magnet:?xt=urn:btih:0123", QStringLiteral("magnet:?xt=urn:btih:0123")},
        {"file:///abs/书.txt", QStringLiteral("file:///abs/书.txt")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Links::resolvedAgainst({QString::fromUtf8(row.item)}, caller), QStringList{row.resolved}) << row.item;

    launch();
    QList<QVariantMap> books;
    stubRoute(QStringLiteral("/localImprotPage"), &books);
    const QString name = QStringLiteral("korvi-relative-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &SingleInstance::received, _shell, &Shell::deliver);
    _shell->showMinimized();
    // The path is resolved on the caller's side, before the hand-over, since the receiver could no
    // longer tell which folder it was relative to.
    const QStringList items = Links::resolvedAgainst({QStringLiteral("相对.txt")}, caller);
    EXPECT_TRUE(secondStart(name, items));
    ASSERT_TRUE(waitUntil([&] { return books.size() == 1; }));
    EXPECT_EQ(books[0][QStringLiteral("filePath")].toString(), book);
    EXPECT_FALSE(_shell->isMinimized());

    LoopbackServer server;
    const QByteArray served = ruleFile(RuleFile::Form::Header);
    server.routes().Get("/r.kvz", [served](const httplib::Request&, httplib::Response& response) {
        response.set_content(served.toStdString(), "application/octet-stream");
    });
    server.start();
    _shell->showMinimized();
    _shell->deliver({QStringLiteral("korvi://importonline?src=") +
                     QString::fromUtf8(QUrl::toPercentEncoding(server.url(QStringLiteral("/r.kvz"))))});
    // Checked right after deliver() without turning the event loop, so the window has to come up
    // at once and not when the rules have been fetched.
    EXPECT_FALSE(_shell->isMinimized());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialog()->isVisible());
}

// A file dropped on a text field is imported as a drop anywhere else; dropped text still goes into the field.
TEST_F(FromOutside, AFileDroppedOnATextFieldIsImported) {
    launch();
    QList<QVariantMap> books;
    stubRoute(QStringLiteral("/localImprotPage"), &books);
    auto* field = new QLineEdit(_shell->navigator()->currentPage());
    // A child added to a page that is already visible stays hidden until it is shown.
    field->show();
    const QString novel = file(QStringLiteral("拖入.txt"), "正文");
    drop({novel}, field);
    ASSERT_TRUE(waitUntil([&] { return books.size() == 1; }));
    EXPECT_EQ(books[0][QStringLiteral("filePath")].toString(), novel);
    // drop() also offers the path as text, so a field that handled the drop itself would now
    // contain it.
    EXPECT_TRUE(field->text().isEmpty());
    delete field;
}

// One delivery mixes kinds of files, and each is checked by where it ends up: the font in a
// folder, the book on the import page, the rules in the dialog.
TEST_F(FromOutside, LinkedFilesAndMagnetLinksGoWhereTheyBelong) {
    launch();
    QList<QVariantMap> books, magnets;
    stubRoute(QStringLiteral("/localImprotPage"), &books);
    stubRoute(QStringLiteral("/btServerView"), &magnets);
    const QString font = file(QStringLiteral("楷体.TTF"), "font bytes");
    const QString novel = file(QStringLiteral("Book.EPUB"), "epub");
    const QString upper = file(QStringLiteral("RULES.KVZ"), ruleFile(RuleFile::Form::Plain));
    const QString rules = file(QStringLiteral("rules.kvz"), ruleFile(RuleFile::Form::Magic));
    _shell->deliver({font, novel, upper, QUrl::fromLocalFile(rules).toString(), QStringLiteral("/no/such/file.txt")});
    EXPECT_TRUE(waitUntil([&] { return toasts.messages.contains(QStringLiteral("导入成功")); }));
    // The copy keeps the file's name as written, upper-case extension included.
    QFile copied(QDir(Folders::documents()).filePath(QStringLiteral("korvi/font/楷体.TTF")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("font bytes"));
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0][QStringLiteral("extensionName")].toString(), QStringLiteral("epub"));
    importAll(2);  // only the file whose extension is "kvz" as written

    QStringList heard;
    // Listens in place of the magnet page, since the stub page does not.
    QObject listener;
    eventBus().listen<MagnetUpdateEvent>(&listener, [&](const MagnetUpdateEvent& event) { heard << event.url; });
    const QString first = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef");
    // The upper-case scheme is taken as a magnet link too, and the address is passed on unchanged.
    const QString second = QStringLiteral("MAGNET:?xt=urn:btih:fedcba9876543210");
    _shell->deliver({first});
    // The page has to be open before the second link is sent, because an open page gets an event
    // where a closed one would be pushed.
    ASSERT_TRUE(waitUntil([&] { return magnets.size() == 1; }));
    EXPECT_EQ(magnets[0][QStringLiteral("url")].toString(), first);
    const int depth = navigator()->depth();
    _shell->deliver({second});
    EXPECT_TRUE(waitUntil([&] { return heard == QStringList{second}; }));
    EXPECT_EQ(navigator()->depth(), depth) << "the open magnet page takes the link";
    EXPECT_EQ(magnets.size(), 1);
}

TEST_F(FromOutside, RulesPastedIntoTheRuleListAreImported) {
    launch();
    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("管理站点"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/manageSite"); }));
    // The clipboard is filled before the menu entry is chosen, which is when the rules are read
    // from it.
    QApplication::clipboard()->setText(
        JsonText::dumpQ(SiteRuleManage::sourceObject({rule("p"), rule("q"), rule("r")})));
    clickText(QStringLiteral("更多"));
    chooseFromMenu(QStringLiteral("从剪辑版导入"));
    importAll(3);
    EXPECT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("站点p")) != nullptr || storedCount() == 3; }));
    EXPECT_EQ(storedCount(), 3);
}

TEST_F(FromOutside, TheSampleSitesImportLinkBringsItsRules) {
    SampleSite site;
    site.start();
    launch();
    _shell->deliver({site.importLink()});
    importAll(int(SampleSite::ruleIds().size()));
    // The count alone would not tell which rules arrived, so each id is looked up in the database.
    for (const QString& id : SampleSite::ruleIds())
        EXPECT_TRUE(runTask(SiteRuleManage::findSiteRuleWithId(id)).has_value()) << id.toStdString();
}
