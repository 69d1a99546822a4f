// Reading a novel of the sample site from the shelf: pages turn across chapters, and the place is the same
// after leaving the reader and after a restart.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/novel_content_filter.h"
#include "database/profile.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "page/favorite/favorite_page.h"
#include "page/novel/novel_controller.h"
#include "page/novel/novel_page.h"
#include "page/novel/novel_view.h"
#include "platform/wake_lock.h"
#include "sample_site.h"
#include "support/epub_books.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "widget/navigator.h"
#include "widget/wait_dialog.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStringEncoder>
#include <nlohmann/json.hpp>

namespace {

// Drives the novel reader by mouse clicks, keys and drops on the real window, then checks text,
// place and settings through the reader's controller and view. The usual path is launch(), then
// shelve() or importDropped() to put a work on the shelf, then openFromShelf(), then
// turnUntilChapter() where a later chapter is needed. The page on top of the navigator decides
// what reader() returns, so the tests wait on route names when they leave it. Settings live in the
// shared Profile, which many tests set before opening a book and put back at their end.
class NovelJourney : public Journey {
protected:
    // Null while another page is on top, since qobject_cast yields null for a page of another
    // type. Ask for it again after leaving the reader or restarting instead of keeping the
    // pointer.
    NovelPage* reader() const { return qobject_cast<NovelPage*>(navigator()->currentPage()); }
    // Polled while pages change, so a missing reader counts as "not yet" and must not be
    // dereferenced. A page count above zero is the sign that text has been laid out.
    bool ready() const {
        const NovelPage* page = reader();
        return page && page->view()->pageCount() > 0;
    }
    // The sample site's novel rule stored, and one of its books on the shelf.
    static void shelve(const SampleSite& site, const Sample::Book& book) {
        runTask(SiteRuleManage::update(
            SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-novel")))))));
        // The siteId repeats the name under which the rule was fetched, which ties the work to
        // that rule. The address is relative: a book with id 7 gets "/novel/book/7".
        runTask(FavoriteManage::update(SearchItem::create({.siteName = QStringLiteral("示例书屋"),
                                                           .siteId = QStringLiteral("sample-novel"),
                                                           .name = book.title,
                                                           .url = QStringLiteral("/novel/book/%1").arg(book.id),
                                                           .siteType = SiteType::novel})));
    }
    // Opens a work of the shelf with a click, as a reader does: the only one, or the one of that name.
    void openFromShelf(const QString& name = {}) {
        auto* shelf = _shell->findChild<FavoritePage*>();
        QAbstractItemModel* works = shelf->view()->model();
        // Stays -1 until a card matches. It lives outside the polled lambda, so the row found
        // there is still known when the card is clicked.
        int row = -1;
        ASSERT_TRUE(waitUntil([&] {
            // Without a name a row matches only if the shelf holds exactly one work; with two,
            // nothing matches and the wait runs out. With a name the first card whose text
            // contains it wins, so a name that is part of another title can pick the wrong card.
            for (int i = 0; i < works->rowCount() && row < 0; ++i)
                if (name.isEmpty() ? works->rowCount() == 1
                                   : works->index(i, 0).data(Qt::DisplayRole).toString().contains(name))
                    row = i;
            return row >= 0;
        })) << "the shelf does not hold "
            << name.toStdString();
        // visualRect() answers in viewport coordinates, and the click must therefore go to the
        // viewport, not to the view around it.
        const QRect card = shelf->view()->visualRect(works->index(row, 0));
        QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {}, card.center());
        ASSERT_TRUE(waitUntil([this] { return ready(); })) << "the reader did not show its text";
    }
    // Drops a file on the window and adds it to the shelf from the import page, which first shows
    // `summary`; back on the shelf afterwards.
    void importDropped(const QString& name, const QByteArray& bytes, const QString& summary) {
        const QString path = folders.file(name, bytes);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = _shell->rect().center();
        // A drop is preceded by a drag enter in Qt, so both are sent, in that order. sendEvent()
        // returns after the handlers have run, which lets the events and their mime data live on
        // this stack frame.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(_shell, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(_shell, &dropped);
        ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/localImprotPage"; }));
        ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("添加")) != nullptr; }));
        // Listening must begin before the click, or the message that follows it could be missed.
        ToastSpy toasts;
        ASSERT_TRUE(waitUntil([&] { return find<QLabel>(summary) != nullptr; })) << summary.toStdString();
        clickText(QStringLiteral("添加"));
        ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"添加完成"_qs); }));
        // Escape goes to whatever holds the focus, as a real key would. With no focus widget the
        // current page takes it, because keyClick() needs a target.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : navigator()->currentPage(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    }
    // Presses the right key until the chapter index, counted from 0, reaches the wanted one; for
    // chapter 0 no key is sent. It gives up silently after 200 turns, so callers check the index
    // or the chapter themselves.
    void turnUntilChapter(int chapter) {
        for (int i = 0; i < 200 && reader()->controller()->currentIndex() < chapter; ++i) {
            QTest::keyClick(reader()->view(), Qt::Key_Right);
            // The turn may have entered a chapter whose text is still to come. Pressing on before
            // it is laid out would spend turns on an empty page.
            waitUntil([this] { return ready(); });
        }
    }
};

}  // namespace

TEST_F(NovelJourney, PagesTurnAcrossChaptersAndThePlaceSurvivesARestart) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setNovelPageSwitch(4);                 // whole pages
    const Sample::Book& book = Sample::library().books.at(1);  // its chapters are served in GBK
    shelve(site, book);
    openFromShelf();
    // The controller counts chapters from 0, the sample library from 1: chapter(0) is compared
    // with chapterParagraphs(id, 1). Equal text also shows that the GBK bytes were decoded
    // correctly.
    const NovelController::Chapter* first = reader()->controller()->chapter(0);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->text.paragraphs.empty());
    EXPECT_EQ(first->text.paragraphs.front().text, Sample::chapterParagraphs(book.id, 1).front());
    // Opening alone records where the reading stands, for the shelf's and the detail page's "阅至".
    const QString firstName = reader()->controller()->chapterName(0);
    // The record is written some time after the text appears, hence the polling. The list is
    // checked for emptiness before front(), which has no meaning on an empty one.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = FavoriteManage::list();
        return !stored.empty() && stored.front().searchItem->durChapter == firstName;
    }));

    turnUntilChapter(1);
    ASSERT_EQ(reader()->controller()->currentIndex(), 1);
    // Two more turns move away from the start of the chapter. At offset 0 the later comparisons
    // could not tell a restored place from a chapter simply opened at its beginning.
    QTest::keyClick(reader()->view(), Qt::Key_Right);
    QTest::keyClick(reader()->view(), Qt::Key_Right);
    const int offset = reader()->controller()->currentOffset();
    const int page = reader()->view()->pageIndex();
    EXPECT_GT(offset, 0);

    // Esc closes the menu first, then leaves the reader.
    QTest::keyClick(reader()->view(), Qt::Key_Return);
    ASSERT_TRUE(reader()->menuShown());
    QTest::keyClick(reader()->view(), Qt::Key_Escape);
    // Both halves matter: the reader is still the current page, so the first Escape was spent on
    // the menu alone.
    ASSERT_TRUE(reader() && !reader()->menuShown());
    QTest::keyClick(reader()->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    // Arriving at the shelf does not prove that the place was stored, so the test waits for the
    // exact offset noted before leaving. Restarting sooner could read an older place.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = FavoriteManage::list();
        return !stored.empty() && stored.front().searchItem->durContentIndex == offset;
    }));
    EXPECT_EQ(FavoriteManage::list().front().searchItem->durChapterIndex, 1);

    // Everything the reader knows after this point has to come from storage. The chapter and page
    // are compared with the numbers taken before the restart.
    quit();
    launch();
    openFromShelf();
    EXPECT_EQ(reader()->controller()->currentIndex(), 1);
    EXPECT_EQ(reader()->view()->pageIndex(), page);
    Profile::instance().setNovelPageSwitch(0);
}

// Compares what each screen shows with one long string built from the first two chapters, so that
// a line lost, repeated or cut in half at a turn shows up as a mismatch.
TEST_F(NovelJourney, InScrollModeAPageTurnMovesByWholeLines) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setNovelPageSwitch(0);
    // Kept so that the last line of the test can put the user setting back.
    const double padding = Profile::instance().novelParagraphPadding();
    Profile::instance().setNovelParagraphPadding(13);  // lines no longer fall on one grid
    const Sample::Book& book = Sample::library().books.at(1);
    shelve(site, book);
    openFromShelf();
    NovelView* view = reader()->view();
    NovelController* controller = reader()->controller();
    ASSERT_TRUE(view->scrolls());
    // The second chapter must be there as well: the screen that ends the first chapter can run on
    // into it, and its text is needed for the comparison string.
    ASSERT_TRUE(waitUntil([&] {
        return controller->chapter(1) && controller->chapter(1)->state == NovelController::Chapter::State::Ready;
    }));
    // The first two chapters as laid out, and where each paragraph of the first starts in that text.
    const ChapterText& first = controller->chapter(0)->text;
    QString whole = first.title;
    // Two ways of counting meet here. Reading offsets leave out the title and add one for each
    // paragraph's end; `whole` has the title and no separators. With a title of 3 characters and
    // paragraphs of 5 and 4, the entries are (0, 3) and (6, 8).
    std::vector<std::pair<int, int>> starts;  // reading offset, index in `whole`
    int offset = 0;
    for (const NovelParagraph& paragraph : first.paragraphs) {
        starts.emplace_back(offset, int(whole.size()));
        whole += paragraph.text;
        offset += int(paragraph.text.size()) + 1;
    }
    const int firstLength = int(whole.size());
    whole += controller->chapter(1)->text.title;
    for (const NovelParagraph& paragraph : controller->chapter(1)->text.paragraphs) whole += paragraph.text;
    // Searches from the back for the last paragraph that starts at or before the offset, then adds
    // the distance into it. With the starts (0, 3) and (6, 8), offset 8 gives 8 + 8 - 6 = 10. It
    // holds for offsets of the first chapter alone, which is why the check in the loop asks for
    // chapter index 0.
    const auto indexOf = [&](int at) {
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            if (it->first <= at) return it->second + at - it->first;
        return 0;
    };

    QStringList screens{view->screenText()};
    ASSERT_TRUE(whole.startsWith(screens.front()));
    // Counts the characters of `whole` already seen, and so is also the index where the next
    // screen must begin.
    int shown = int(screens.front().size());
    // Runs until the first chapter has been shown to its end. The limit of 60 screens ends the
    // loop if turning makes too little progress.
    while (shown < firstLength && screens.size() < 60) {
        QTest::keyClick(view, Qt::Key_Right);
        const QString screen = view->screenText();
        ASSERT_FALSE(screen.isEmpty());
        // The new screen goes on right after the last whole line of the one before …
        ASSERT_EQ(whole.mid(shown, screen.size()), screen) << "turn " << screens.size();
        // … and begins with a whole line: the reading place is the line at its top.
        if (controller->currentIndex() == 0)
            EXPECT_EQ(whole.mid(indexOf(controller->currentOffset()), 4), screen.left(4)) << "turn " << screens.size();
        screens << screen;
        shown += int(screen.size());
    }
    // Makes sure there were enough forward turns for the two backward ones that follow.
    ASSERT_GE(screens.size(), 3);
    // Back again: each screen ends with the whole line before the one that followed.
    for (int i = 0; i < 2; ++i) {
        const QString after = view->screenText();
        // The earlier screen has to end exactly where this one starts. If this one is found at 300
        // and the earlier one has 90 characters, those must be characters 210 to 299 of `whole`.
        const int at = int(whole.indexOf(after));
        QTest::keyClick(view, Qt::Key_Left);
        const QString screen = view->screenText();
        EXPECT_EQ(whole.mid(at - screen.size(), screen.size()), screen) << "back " << i;
    }
    Profile::instance().setNovelParagraphPadding(padding);
}

TEST_F(NovelJourney, ACachedBookReadsOnWhenTheSiteIsDown) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setNovelPageSwitch(4);
    // The shortest book of the site, so that caching it whole is quick.
    const Sample::Book* book = &Sample::library().books.front();
    // The strict comparison keeps the earlier book when two have the same number of chapters.
    for (const auto& candidate : Sample::library().books)
        if (candidate.chapters < book->chapters) book = &candidate;
    shelve(site, *book);
    ToastSpy toasts;
    openFromShelf();
    QTest::keyClick(reader()->view(), Qt::Key_Return);  // the menu
    ASSERT_TRUE(waitUntil([this] { return reader()->menuShown(); }));
    click(find<QWidget>(QStringLiteral("缓存全本")));
    // Caching fetches a whole book, so this wait gets 30 seconds. The site may go down only after
    // the message, or chapters could still be missing from the cache. On failure the messages seen
    // so far are printed.
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"缓存完成"_qs); }, 30000))
        << toasts.messages.join(u' ').toStdString();

    site.setDown(true);
    // Three steps from chapter index 0 end at index 3, which is chapter 4 in the sample library's
    // count.
    for (int i = 0; i < 3; ++i) {
        // The button for the next chapter belongs to the menu, so the menu is opened again
        // whenever a step has closed it. Pressing Return with it open would not serve that
        // purpose.
        if (!reader()->menuShown()) QTest::keyClick(reader()->view(), Qt::Key_Return);
        clickText(QStringLiteral("下一章"));
    }
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_EQ(reader()->controller()->currentIndex(), 3);
    const NovelController::Chapter* shown = reader()->controller()->chapter(3);
    ASSERT_TRUE(shown && shown->state == NovelController::Chapter::State::Ready);
    EXPECT_EQ(shown->text.paragraphs.front().text, Sample::chapterParagraphs(book->id, 4).front());
    Profile::instance().setNovelPageSwitch(0);
}

TEST_F(NovelJourney, ASiteThatRefusesShowsWhyAndARetryReadsOnceItIsBack) {
    // Held by pointer because the server has to go away in the middle of the test, before the
    // scope ends.
    auto site = std::make_unique<SampleSite>();
    site->start();
    // Read while the server runs. The stored rule keeps pointing at this port, so the later server
    // must listen on the same one for the retry to reach it.
    const int port = site->port();
    launch();
    const Sample::Book& book = Sample::library().books.at(2);
    shelve(*site, book);
    site.reset();  // the site's address now refuses connections

    // The click is made by hand here, since openFromShelf() waits for laid out text and none can
    // come from a refused connection.
    auto* shelf = _shell->findChild<FavoritePage*>();
    QAbstractItemModel* works = shelf->view()->model();
    ASSERT_TRUE(waitUntil([&] { return works->rowCount() == 1; }));
    QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {},
                      shelf->view()->visualRect(works->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([this] { return reader() && !reader()->controller()->chaptersFailure().isEmpty(); }));
    EXPECT_TRUE(reader()->controller()->chaptersFailure().startsWith(u"连接出错!"_qs))
        << reader()->controller()->chaptersFailure().toStdString();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("重试")));
    // The page shows the failure in text, not one plain colour.
    const QImage shown = reader()->view()->grab().toImage();
    // Looks at every second pixel in both directions and counts those that differ from the top
    // left one. A page of one plain colour gives 0; drawn letters give far more than the 50 asked
    // for.
    int inked = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2) inked += shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_GT(inked, 50);

    // Leaving the reader leaves the work unread.
    QTest::keyClick(reader()->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
    // Lets events that are already queued run before the card is read.
    QTest::qWait(0);
    EXPECT_EQ(works->index(0, 0).data(WorkListModel::TextRole).value<WorkCardText>().progress, u"未读"_qs);
    EXPECT_FALSE(FavoriteManage::list().front().searchItem->lastReadTime);

    // Back on the same address, the retry reads the book.
    QTest::mouseClick(shelf->view()->viewport(), Qt::LeftButton, {},
                      shelf->view()->visualRect(works->index(0, 0)).center());
    // The reader is a new page after this second opening, so its retry button has to be waited for
    // and found again.
    ASSERT_TRUE(waitUntil([this] { return reader() && find<QPushButton>(QStringLiteral("重试")); }));
    SampleSite back;
    back.start(port);
    click(find<QPushButton>(QStringLiteral("重试")));
    ASSERT_TRUE(waitUntil([this] { return ready(); })) << "the retry did not load the book";
    // Once the text is there the button must be gone, not merely covered by the page.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("重试")));
    EXPECT_EQ(reader()->controller()->chapter(0)->text.paragraphs.front().text,
              Sample::chapterParagraphs(book.id, 1).front());
}

TEST_F(NovelJourney, AGbkBookDroppedOnTheWindowIsImportedAndRead) {
    launch();
    Profile::instance().setNovelPageSwitch(4);
    // A GBK book whose first bytes would pass for UTF-8.
    const QString text =
        QStringLiteral("目录\n第一章 风起\n晨雾还没散开，他把旧信折好放进袖中。\n第二章 云涌\n灯火一盏一盏亮起。\n");
    QStringEncoder encoder("GBK");
    // encode() returns a proxy, and the conversion happens when it is assigned to the QByteArray.
    // Asking hasError() is useful only after that, and `auto` here would put the work off.
    const QByteArray bytes = encoder.encode(text);
    ASSERT_FALSE(encoder.hasError());
    importDropped(QStringLiteral("风起.txt"), bytes, QStringLiteral("共3章：null … 第二章 云涌"));

    openFromShelf();
    // The line before the first heading counts as a chapter of its own, shown as "null" in the
    // summary. That makes three chapters out of two headings and puts the first real one at index
    // 1.
    turnUntilChapter(1);
    const NovelController::Chapter* shown = reader()->controller()->chapter(1);
    ASSERT_TRUE(shown && shown->state == NovelController::Chapter::State::Ready);
    EXPECT_EQ(shown->text.paragraphs.front().text, QStringLiteral("晨雾还没散开，他把旧信折好放进袖中。"));
    Profile::instance().setNovelPageSwitch(0);
}

TEST_F(NovelJourney, EpubBooksOfBothKindsAreImportedAndRead) {
    launch();
    Profile::instance().setNovelPageSwitch(4);
    // Set before any book is opened, because the wake lock is checked as soon as the reader shows
    // its text.
    Profile::instance().setNovelKeepOn(true);
    // One row per book: the file to drop, the summary the import page must show, then the chapter
    // index to turn to and the first paragraph expected there.
    struct Book {
        QString file;
        QByteArray bytes;
        QString summary;
        int chapter;
        QString paragraph;
    };
    // The NCX book's third entry is nested two deep; the navigation document's first sits under a part
    // with no page, behind a percent-encoded relative address.
    const Book books[] = {
        {QStringLiteral("卷.epub"), SampleEpub::epub2(), QStringLiteral("共4章：第一卷 … 第二章"), 2, u"丙段"_qs},
        {QStringLiteral("风.epub"), SampleEpub::epub3(), QStringLiteral("共2章：第一章 风起 … 第二章"), 0, u"一"_qs},
    };
    for (const Book& book : books) {
        // Adds the file name to any failure inside this round, as both books run through the same
        // checks.
        SCOPED_TRACE(book.file.toStdString());
        importDropped(book.file, book.bytes, book.summary);
        // In the second round the shelf holds both books, so the card is chosen by name: "风.epub"
        // is looked up as "风".
        openFromShelf(QFileInfo(book.file).completeBaseName());
        EXPECT_TRUE(WakeLock::held()) << "the reader keeps the screen on when asked";
        turnUntilChapter(book.chapter);
        const NovelController::Chapter* shown = reader()->controller()->chapter(book.chapter);
        ASSERT_TRUE(shown && shown->state == NovelController::Chapter::State::Ready);
        EXPECT_EQ(shown->text.paragraphs.front().text, book.paragraph);
        // Closing the reader is part of the check: the lock is polled afterwards, as it need not
        // be released at the moment the route changes. The shelf must also be back before the next
        // file is dropped.
        navigator()->back();
        ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/appinit"; }));
        EXPECT_TRUE(waitUntil([] { return !WakeLock::held(); })) << "the closed reader lets the screen sleep";
    }
    Profile::instance().setNovelKeepOn(false);
    Profile::instance().setNovelPageSwitch(0);
}

TEST_F(NovelJourney, APictureOfAPublishedEpubShowsInTheReader) {
    launch();
    Profile::instance().setNovelPageSwitch(4);
    importDropped(QStringLiteral("版.epub"), SampleEpub::publisherEpub(), QStringLiteral("共5章：第一部 … 第四章"));
    openFromShelf(QStringLiteral("版"));
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    const NovelController::Chapter* shown = reader()->controller()->chapter(0);
    ASSERT_TRUE(shown && shown->state == NovelController::Chapter::State::Ready);
    ASSERT_FALSE(shown->text.paragraphs.empty());
    EXPECT_TRUE(shown->text.paragraphs.front().picture) << "the cover page opens the first chapter";
    EXPECT_EQ(QApplication::focusWidget(), reader()->view()) << "the keys reach the text without a click";
    // The cover is drawn from the book itself: its colour shows on the page.
    const auto drawn = [this] {
        const QImage page = reader()->view()->grab().toImage();
        // One sampled pixel of exactly this colour is enough. The comparison has no tolerance, so
        // it relies on the cover having an evenly coloured area.
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                if (page.pixelColor(x, y) == QColor(Qt::darkCyan)) return true;
        return false;
    };
    // The text can be ready before the picture is painted, so the page is grabbed again on each
    // poll.
    EXPECT_TRUE(waitUntil(drawn)) << "the picture is not drawn";
    Profile::instance().setNovelPageSwitch(0);
}

TEST_F(NovelJourney, ABookmarkAFilterAndTraditionalCharacters) {
    SampleSite site;
    site.start();
    launch();
    Profile::instance().setNovelPageSwitch(4);
    const Sample::Book& book = Sample::library().books.at(2);
    shelve(site, book);
    openFromShelf();
    // Fetches the chapter afresh on each call and returns a copy. Filtering and conversion change
    // the text, and a kept reference would not be a dependable "before" value.
    const auto firstParagraph = [this] { return reader()->controller()->chapter(0)->text.paragraphs.front().text; };
    const QString paragraph = firstParagraph();
    ASSERT_EQ(paragraph, Sample::chapterParagraphs(book.id, 1).front());

    // A bookmark from the menu, named in its dialog, which refuses an empty name.
    QTest::keyClick(reader()->view(), Qt::Key_Return);
    click(find<QWidget>(QStringLiteral("添加书签")));
    QLineEdit* name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (name = find<QLineEdit>(QStringLiteral("书签名称"))) != nullptr; }));
    EXPECT_EQ(name->text(), paragraph.left(30)) << "the text where it points is offered";
    ToastSpy toasts;
    // Two blanks stand for an empty name here, so the dialog has to look past white space.
    name->setText(QStringLiteral("  "));
    clickText(QStringLiteral("确定"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"请输入书签名称"_qs); }));
    ASSERT_TRUE(find<QLineEdit>(QStringLiteral("书签名称"))) << "the dialog stays";
    name->setText(QStringLiteral("雨夜重逢"));
    clickText(QStringLiteral("确定"));
    ASSERT_TRUE(waitUntil([this] { return reader()->controller()->bookmarks().size() == 1; }));
    // The two fields are easily swapped: `desc` carries the chapter title, `text` the name typed
    // into the dialog.
    EXPECT_EQ(reader()->controller()->bookmarks().front().desc, Sample::chapterTitle(book.id, 1));
    EXPECT_EQ(reader()->controller()->bookmarks().front().text, QStringLiteral("雨夜重逢"));

    // The chapter list refreshed from the drawer, behind the wait dialog.
    {
        // Holds for this block alone. With no delay the dialog can be seen registered even if the
        // refresh is quick, and the count must then fall from 1 back to 0.
        const WaitDialog::DelayOverride noDelay(0);
        reader()->openDrawer();
        ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("刷新目录")) != nullptr; }));
        clickText(QStringLiteral("刷新目录"));
        EXPECT_TRUE(waitUntil([] { return WaitDialog::registered() == 1; }));
        ASSERT_TRUE(waitUntil([] { return WaitDialog::registered() == 0; })) << "the dialog goes with the work";
        EXPECT_EQ(reader()->controller()->chapterCount(), book.chapters);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : reader(), Qt::Key_Escape);
    }

    // A right click on the first paragraph filters it away.
    reader()->setMenuShown(false);
    // A null point, (0, 0), means "not found". The search walks down the middle of the page in
    // steps of 6 pixels from y = 10, so a real hit can't be mistaken for it.
    QPoint onText;
    for (int y = 10; y < reader()->view()->height() && onText.isNull(); y += 6)
        if (const QPoint at(reader()->view()->width() / 2, y); reader()->view()->paragraphAt(at) == paragraph)
            onText = at;
    ASSERT_FALSE(onText.isNull()) << "the first paragraph is not on the page";
    // The event carries the place twice: in the view's own coordinates, and in screen coordinates,
    // which is where a context menu is usually opened.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onText, reader()->view()->mapToGlobal(onText));
    QApplication::sendEvent(reader()->view(), &menu);
    chooseFromMenu(QStringLiteral("过滤本段文字"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == u"/novelContentFilterView"; }));
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("保存")) != nullptr; }));
    clickText(QStringLiteral("保存"));
    ASSERT_TRUE(waitUntil([] { return NovelContentFulterManage::getAllSync().size() == 1; }));
    // The editor must have closed before the back button is looked up, so that the click lands on
    // the filter list's page.
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("保存")) == nullptr; }));
    click(find<QWidget>(QStringLiteral("返回")));
    ASSERT_TRUE(waitUntil([this] { return reader() != nullptr && ready(); }));
    ASSERT_TRUE(waitUntil([&] { return firstParagraph() != paragraph; })) << "the filtered paragraph still shows";

    // Traditional characters, from the settings panel.
    reader()->openSettings();
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("繁体")) != nullptr; }));
    clickText(QStringLiteral("繁体"));
    // Every paragraph of the sample is written in characters whose traditional form differs somewhere.
    ASSERT_TRUE(waitUntil([&] {
        // The sample's first paragraph is filtered out by now, so the one on top is its second,
        // at(1). Once it differs from that source text, the conversion has taken effect.
        const auto& shown = reader()->controller()->chapter(0)->text.paragraphs;
        return !shown.empty() && shown.front().text != Sample::chapterParagraphs(book.id, 1).at(1);
    }));
    EXPECT_TRUE(reader()->controller()->chapter(0)->text.paragraphs.front().text.contains(u'對') ||
                reader()->controller()->chapter(0)->text.paragraphs.front().text.contains(u'風') ||
                reader()->controller()->chapter(0)->text.paragraphs.front().text.contains(u'開'));
    Profile::instance().setNovelConvTextType(0);
    Profile::instance().setNovelPageSwitch(0);
}

#include "page/novel/novel_background.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

TEST_F(NovelJourney, TheCustomSwatchPaintsItsColoursAndAPictureUnderTheText) {
    SampleSite site;
    site.start();
    launch();
    Profile& profile = Profile::instance();
    shelve(site, Sample::library().books.front());
    openFromShelf();
    // Grabs the view anew for each question, so that a value never stems from an earlier painting.
    const auto pixel = [this](QPoint at) { return reader()->view()->grab().toImage().pixelColor(at); };
    const QPoint corner(2, 2);

    reader()->openSettings();
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("自定义")) != nullptr; }));
    clickText(QStringLiteral("自定义"));
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("页面颜色")) != nullptr; }));

    // The page colour, from the colour picker.
    click(find<QPushButton>(QStringLiteral("页面颜色")));
    QLineEdit* code = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (code = find<QLineEdit>(QStringLiteral("颜色代码"))) != nullptr; }));
    // Selects the code already in the field, so that typing replaces it instead of adding to it.
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(code, QStringLiteral("#0a141e"));
    clickText(QStringLiteral("确定"));
    // The stored number is alpha, red, green, blue: FF, 0A, 14, 1E, which is opaque (10, 20, 30),
    // the colour expected at the corner below. It exceeds a signed 32-bit integer, hence the
    // 64-bit type.
    ASSERT_TRUE(waitUntil([&] { return profile.novelBackgroundColor() == std::int64_t(0xFF0A141E); }));
    EXPECT_EQ(profile.getValue<std::int64_t>(QStringLiteral("novel_bgColor")), std::int64_t(0xFF0A141E));
    EXPECT_EQ(pixel(corner), QColor(10, 20, 30));

    // A picture from a file: copied into the reader's folder and stretched over the page.
    QImage green(40, 20, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    const QString picked = QDir(folders.root()).filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(green.save(picked));
    QTimer::singleShot(0, [picked] {
        // The file dialog runs its own loop: answer it from inside.
        const std::function<void()> answer = [picked, &answer] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files) return QTimer::singleShot(20, answer);
            files->selectFile(picked);
            static_cast<QDialog*>(files)->accept();  // QFileDialog::accept, through the public base
        };
        answer();
    });
    // The click does not return until the file dialog has closed, which is why the answer was
    // queued beforehand.
    clickText(QStringLiteral("选择图片"));
    // The setting holds the bare file name, not the path that was picked;
    // NovelBackground::pathOf() turns it into the place of the copy.
    ASSERT_TRUE(waitUntil([&] { return profile.novelBackgroundImg() == u"green.png"; }));
    EXPECT_EQ(profile.getValue<QString>(QStringLiteral("novel_bgImage")), u"green.png"_qs);
    EXPECT_TRUE(QFile::exists(NovelBackground::pathOf(QStringLiteral("green.png"))));
    EXPECT_EQ(pixel(corner), QColor(0, 200, 0));

    // The grey filter greys it; natural size leaves the corner to the page colour.
    auto* filter = find<QComboBox>(QStringLiteral("图片滤镜"));
    ASSERT_TRUE(filter);
    filter->setCurrentIndex(1);
    EXPECT_EQ(profile.getValue<std::int64_t>(QStringLiteral("novel_bgImg_filter")), 1);
    // Equal channels mean grey, and the test against 0 rules out a black corner. The value is kept
    // to recognise the filtered picture again after the swatches were changed.
    const QColor grey = pixel(corner);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey.green() > 0)
        << grey.name().toStdString();
    auto* fit = find<QComboBox>(QStringLiteral("图片适配"));
    ASSERT_TRUE(fit);
    fit->setCurrentIndex(5);
    EXPECT_EQ(profile.getNovelBackgroundFit(), 5);
    EXPECT_EQ(pixel(corner), QColor(10, 20, 30));
    clickText(QStringLiteral("完成"));

    // Another swatch drops the picture; the custom one brings back what was chosen there.
    reader()->openSettings();
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("跟随应用")) != nullptr; }));
    clickText(QStringLiteral("跟随应用"));
    EXPECT_TRUE(profile.novelBackgroundImg().isEmpty());
    EXPECT_EQ(profile.novelBackgroundColor(), 0);
    clickText(QStringLiteral("自定义"));
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("移除")) != nullptr; }));
    EXPECT_EQ(profile.novelBackgroundImg(), u"green.png"_qs);
    EXPECT_EQ(profile.novelBackgroundColor(), std::int64_t(0xFF0A141E));
    // The panel was rebuilt or changed by the swatch clicks, so the box is looked up again; the
    // pointer from before is not reused.
    ASSERT_TRUE(find<QComboBox>(QStringLiteral("图片适配")));
    find<QComboBox>(QStringLiteral("图片适配"))->setCurrentIndex(0);
    // Stretched again, the picture covers the corner in the same grey as before, so the filter
    // outlived the change of swatch as well.
    EXPECT_EQ(pixel(corner), grey);
    clickText(QStringLiteral("移除"));
    EXPECT_TRUE(profile.novelBackgroundImg().isEmpty());
    EXPECT_EQ(profile.getValue<QString>(QStringLiteral("novel_bgImage")), QString());
    EXPECT_EQ(pixel(corner), QColor(10, 20, 30));
    profile.setValue<std::int64_t>(QStringLiteral("novel_bgImg_filter"), 0);
    clickText(QStringLiteral("完成"));
    profile.setNovelColor(0, 0, QString(), 0);
}

}  // namespace

#include "page/novel/novel_layout.h"

#include <QFontInfo>

namespace {

TEST_F(NovelJourney, AFontDroppedOnTheWindowIsChosenInTheReaderAndUsedAfterARestart) {
    SampleSite site;
    site.start();
    launch();
    QFile source(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << "fonts-dejavu comes with the test tools";
    // The copy gets a name unlike its family on purpose: the list shows "手写体", the profile stores
    // "手写体.ttf", and the family inside the file is "DejaVu Sans". Each check below can thus tell
    // which of the three it got.
    const QString path = folders.file(QStringLiteral("手写体.ttf"), source.readAll());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = _shell->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(_shell, &enter);
    ToastSpy toasts;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(_shell, &dropped);
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.contains(u"导入成功"_qs); }));

    shelve(site, Sample::library().books.at(0));
    openFromShelf();
    // QFontInfo reports the font really used, whereas QFont::family() would repeat the requested
    // name even if nothing matched it.
    const QString before = QFontInfo(reader()->view()->novelStyle().font).family();
    reader()->openSettings();
    QComboBox* fonts = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (fonts = find<QComboBox>(QStringLiteral("字体"))) != nullptr; }));
    ASSERT_EQ(fonts->count(), 2);
    EXPECT_EQ(fonts->itemText(0), QStringLiteral("默认字体"));
    EXPECT_EQ(fonts->itemText(1), QStringLiteral("手写体"));
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is sent directly.
    Q_EMIT fonts->activated(1);
    EXPECT_EQ(QFontInfo(reader()->view()->novelStyle().font).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_NE(before, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Profile::instance().novelFontFamily(), QStringLiteral("手写体.ttf"));

    quit();
    QFont::removeSubstitutions(QStringLiteral("手写体.ttf"));  // a new process knows no font of the folder
    launch();
    // The profile still names the file, so the right family here means that the start registered
    // the folder's font again.
    EXPECT_EQ(QFontInfo(NovelStyle::fromProfile().font).family(), QStringLiteral("DejaVu Sans"));
    Profile::instance().setNovelFontFamily(QString());
}

}  // namespace
