// The comic reader on the sample site and a real store: chapters in one list, the place kept, the page
// decryptor and its descramblers, the change of source, and the reading area's no-jump list, keys and taps.
#include "page/manga/manga_descramble.h"
#include "page/manga/manga_page.h"
#include "page/manga/manga_page_model.h"
#include "page/manga/manga_view.h"

#include "api/content_manage.h"
#include "api/script/js_engine_pool.h"
#include "companion/companion_support.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/profile.h"
#include "database/site_rule_manage.h"
#include "http/decrypt_dispatcher.h"
#include "library.h"
#include "pictures.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"
#include "widget/navigator.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

class MangaReader : public ::testing::Test {
protected:
    MangaReader() {
        ensureCompanion();
        runTask(DataBaseUtils::init());
        ContentManage::setPreloadDelay(std::chrono::milliseconds(1));
        site.start();
        rule = SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QStringLiteral("sample-comic")))));
        runTask(SiteRuleManage::update(rule));
    }
    ~MangaReader() override {
        MangaDescramble::setPatterns({});
        JsEnginePool::instance().closeAll();
        DataBaseUtils::setDatabase(nullptr);
    }

    std::shared_ptr<SearchItem> comic(int chapter, int place) const {
        const Sample::Comic& shown = Sample::library().comics.at(0);
        auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = QStringLiteral("示例漫画"),
                                                                     .siteId = QStringLiteral("sample-comic"),
                                                                     .name = shown.title,
                                                                     .url = QStringLiteral("/comic/%1").arg(shown.id),
                                                                     .siteType = SiteType::comic}));
        work->durChapterIndex = chapter;
        work->durContentIndex = place;
        return work;
    }
    static int pages() { return Sample::library().comics.at(0).pagesPerChapter; }
    static int chapters() { return Sample::library().comics.at(0).chapters; }

    ScratchFolders folders;
    SampleSite site;
    SiteRule rule;
    ToastSpy toasts;
};

TEST_F(MangaReader, OpensAtTheStoredPlaceAndKeepsOnlyThePositionInTheFavourite) {
    auto work = comic(1, 3);
    runTask(FavoriteManage::update(*work));
    MangaPageModel model(rule, work);
    runTask(model.start());
    ASSERT_EQ(int(model.images().size()), pages());
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.pageInfo(), QStringLiteral("第2话 3 \\ %1").arg(pages()));
    EXPECT_EQ(model.images().front().image, site.url(QStringLiteral("/img/comic/1/2/1.png"))) << "made absolute";

    // Meanwhile the shelf moved the favourite into a group: the reader must not undo that.
    SearchItem moved = *FavoriteManage::isFavorite(*work)->searchItem;
    moved.group = QStringLiteral("在读");
    runTask(FavoriteManage::update(moved));
    model.setCurrentIndex(5);
    model.savePosition();
    ASSERT_TRUE(waitUntil([&] { return FavoriteManage::list().front().searchItem->durContentIndex == 6; }));
    const SearchItem stored = *FavoriteManage::list().front().searchItem;
    EXPECT_EQ(stored.durChapterIndex, 1);
    EXPECT_EQ(stored.group, QStringLiteral("在读"));
    ASSERT_TRUE(waitUntil([] { return !HistoryManage::list().empty(); }));
    EXPECT_EQ(HistoryManage::list().front().searchItem->durContentIndex, 6);
}

TEST_F(MangaReader, ChaptersAppendOnceAndReplaceTheListWhenAsked) {
    MangaPageModel model(rule, comic(0, 0));
    runTask(model.start());
    ASSERT_EQ(int(model.images().size()), pages());
    const int key = model.listKey();

    // Two asks for the next chapter at once append it once.
    const auto both = [](MangaPageModel* model) -> Task<std::pair<PullResult, PullResult>> {
        auto first = model->loadNext();
        auto second = model->loadNext();
        co_return std::pair{co_await std::move(first), co_await std::move(second)};
    };
    const auto [first, second] = runTask(both(&model));
    EXPECT_EQ(first, PullResult::success);
    EXPECT_EQ(second, PullResult::success);
    ASSERT_EQ(int(model.images().size()), 2 * pages());
    const GroupList& appended = model.images()[size_t(pages())];
    EXPECT_EQ(appended.chapterIndex, 1);
    EXPECT_EQ(appended.endIndex, 2 * pages());
    EXPECT_EQ(appended.positionInChapter(), 1);
    EXPECT_EQ(model.listKey(), key) << "appending keeps the list";

    // The reader is in chapter 1 still; the next append takes the chapter after the last one shown.
    EXPECT_EQ(runTask(model.loadNext()), PullResult::success);
    EXPECT_EQ(model.images().back().chapterIndex, 2);

    // "+" replaces the list with the chapter after the current picture's; "-" with the one before the first.
    model.setCurrentIndex(pages());  // chapter 1
    EXPECT_EQ(runTask(model.loadNext(true)), PullResult::success);
    EXPECT_NE(model.listKey(), key);
    EXPECT_EQ(model.images().front().chapterIndex, 2);
    EXPECT_EQ(int(model.images().size()), pages());
    EXPECT_EQ(runTask(model.loadPrev()), PullResult::success);
    EXPECT_EQ(model.images().front().chapterIndex, 1);
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(model.work()->durChapterIndex, 1);

    EXPECT_EQ(runTask(model.getContent(chapters())), PullResult::noMore);
    EXPECT_EQ(runTask(model.getContent(-1, true)), PullResult::noMore);
    EXPECT_EQ(runTask(model.openChapter(0)), PullResult::success);
    EXPECT_EQ(runTask(model.loadPrev()), PullResult::noMore);
}

TEST_F(MangaReader, ADeadSiteCostsAMessageAndLeavesTheList) {
    MangaPageModel model(rule, comic(0, 0));
    runTask(model.start());
    // The next chapter is loaded ahead; that is done before the site goes down.
    ASSERT_TRUE(waitUntil([&] { return ContentManage::isCacheContent(1, *model.work()); }));
    const auto before = model.images().size();
    site.setDown(true);
    EXPECT_EQ(runTask(model.getContent(3)), PullResult::fail);
    EXPECT_EQ(model.images().size(), before);
    ASSERT_EQ(toasts.messages.size(), 1) << toasts.messages.join(u'|').toStdString();
    EXPECT_TRUE(toasts.messages.front().contains(QStringLiteral("服务不可用")));
}

TEST_F(MangaReader, ClosingInMidRequestIsSafe) {
    site.setDelayMs(300);
    for (const int wait : {0, 50, 400}) {
        {
            MangaPage page(rule, comic(0, 0));
            page.resize(420, 800);
            page.show();
            QTest::qWait(wait);  // the chapter list, the chapter, then the pictures are on their way
        }
        QTest::qWait(700);
    }
    site.setDelayMs(0);
}

TEST_F(MangaReader, AComicTheSiteLacksShowsTheEmptyBoxAndRefreshingTriesAgain) {
    auto work = comic(0, 0);
    work->url = QStringLiteral("/comic/9999");
    MangaPageModel model(rule, work);
    MangaView view(&model);
    view.resize(420, 800);
    view.show();
    runTask(model.start());
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("刷新内容")) refresh = button;
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isVisible());
    int loads = 0;
    QObject::connect(&model, &MangaPageModel::loadingChanged, [&](bool on) { loads += on ? 1 : 0; });
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads == 1 && !model.isLoading(); }));
    EXPECT_TRUE(model.images().empty());
    EXPECT_TRUE(refresh->isVisible()) << "the empty box again, without a spinner";
}

TEST_F(MangaReader, AnotherSourceReplacesTheWorkItsFavouriteAndThePictures) {
    SiteRule second = rule;
    second.siteId = QStringLiteral("sample-comic-2");
    second.siteName = QStringLiteral("示例漫画二");
    runTask(SiteRuleManage::update(second));
    auto work = comic(0, 0);
    work->url = QStringLiteral("/comic/9999");  // gone from the old source
    runTask(FavoriteManage::update(*work));

    Navigator navigator;
    Navigator::setMain(&navigator);
    navigator.addRoute(QStringLiteral("/detail/changeSource"), [](const QVariantMap&) { return new QWidget; });
    navigator.setRoot(new QWidget, QStringLiteral("/manga"));
    MangaPageModel model(rule, work);
    runTask(model.start());
    ASSERT_TRUE(model.images().empty());

    bool done = false;
    launch([](MangaPageModel* m, bool* finished) -> Task<> {
        co_await m->changeSource();
        *finished = true;
    }(&model, &done));
    ASSERT_EQ(navigator.currentRouteName(), QStringLiteral("/detail/changeSource"));
    auto chosen = comic(0, 0);
    chosen->siteId = second.siteId;
    chosen->siteName = second.siteName;
    navigator.close(navigator.currentPage(), QVariant::fromValue(chosen));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    Navigator::setMain(nullptr);

    EXPECT_EQ(model.work()->siteId, second.siteId);
    EXPECT_EQ(model.rule().siteId, second.siteId);
    EXPECT_EQ(int(model.images().size()), pages()) << toasts.messages.join(u'|').toStdString();
    const auto favourites = FavoriteManage::list();
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites.front().searchItem->siteId, second.siteId);
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(MangaReader, TheDecryptorRestoresNamedPagesAndRunsTheScriptOnTheRest) {
    QString id;
    {
        MangaPageModel model(rule, comic(0, 0));
        id = model.decryptId();
        EXPECT_TRUE(DecryptDispatcher::get(id)) << "registered while the reader is open";
    }
    EXPECT_FALSE(DecryptDispatcher::get(id)) << "and gone when it closes";

    // No pattern by default: a picture passes unchanged, and nothing is claimed.
    const QByteArray page = QByteArray::fromStdString(SamplePictures::comicPage(1, 1, 1));
    const QString address = site.url(QStringLiteral("/img/comic/1/1/1.png"));
    EXPECT_EQ(runTask(MangaPageModel::onDecrypt(rule, page, address)), page);
    EXPECT_FALSE(MangaDescramble::kindOf(address));

    // Four columns, the last one shown on the left: the second descrambler puts them back.
    QImage columns(400, 100, QImage::Format_RGB32);
    QPainter painter(&columns);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) painter.fillRect(i * 100, 0, 100, 100, colours[3 - i]);
    painter.end();
    MangaDescramble::setPatterns({QString(), QStringLiteral("/img/comic/\\d+/"), QString()});
    {
        MangaPageModel model(rule, comic(0, 0));
        EXPECT_TRUE(DecryptDispatcher::claims(model.decryptId(), address)) << "a valid picture still reaches it";
    }
    const QImage restored = QImage::fromData(runTask(MangaPageModel::onDecrypt(rule, png(columns), address)));
    ASSERT_FALSE(restored.isNull());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(restored.pixelColor(i * 100 + 50, 50), colours[i]) << i;

    // The first kind takes its album and page from the pattern's groups, else from the path's last numbers.
    MangaDescramble::setPatterns({QStringLiteral("/album/(\\d+)/p(\\d+)"), QString(), QString()});
    EXPECT_EQ(MangaDescramble::albumAndPage(QStringLiteral("https://a.b/album/42/p7.webp?x=1")),
              (std::pair{QStringLiteral("42"), QStringLiteral("7")}));
    MangaDescramble::setPatterns({QStringLiteral("photos"), QString(), QString()});
    EXPECT_EQ(MangaDescramble::albumAndPage(QStringLiteral("https://a.b/photos/123456/00005.webp")),
              (std::pair{QStringLiteral("123456"), QStringLiteral("00005")}));
    EXPECT_FALSE(MangaDescramble::albumAndPage(QStringLiteral("https://a.b/photos/x.webp")));
    MangaDescramble::setPatterns({QStringLiteral("(unclosed"), QString(), QString()});
    EXPECT_FALSE(MangaDescramble::kindOf(QStringLiteral("(unclosed"))) << "a broken pattern matches nothing";

    // Bytes that are no picture go through the rule's script with the kind "content".
    QByteArray enciphered = QByteArray::fromStdString(SamplePictures::cover(QStringLiteral("comic"), 1));
    const QByteArray plain = enciphered;
    for (char& byte : enciphered) byte = char(byte ^ 0x5A);
    EXPECT_EQ(runTask(MangaPageModel::onDecrypt(rule, enciphered, site.url(QStringLiteral("/img/comic-cover/1.png")))),
              plain);
    // A script that fails leaves the bytes as they came, after a toast.
    SiteRule broken = rule;
    broken.coverDecryptJs = QStringLiteral("throw new Error('坏了');");
    EXPECT_EQ(runTask(MangaPageModel::onDecrypt(broken, enciphered, address)), enciphered);
    ASSERT_FALSE(toasts.messages.isEmpty());
    EXPECT_TRUE(toasts.messages.back().endsWith(QStringLiteral(" - [content]")));
}

TEST_F(MangaReader, KeysAndTapsMoveByTheModeAndTheListKeepsItsPlace) {
    Profile::instance().setMangaDirection(0);
    MangaPageModel model(rule, comic(0, 0));
    MangaView view(&model);
    view.resize(420, 800);
    view.show();
    runTask(model.start());
    ASSERT_TRUE(waitUntil([&] { return view.pictureReady(0); }));

    view.showImage(3, false);
    EXPECT_EQ(view.topIndex(), 3);
    EXPECT_EQ(model.currentIndex(), 3);
    const QRectF at = view.itemRect(3);
    EXPECT_DOUBLE_EQ(at.top(), 0);
    EXPECT_LE(at.width(), MangaView::widestPicture);
    // Pictures above arriving (or not) leave the one at the top where it is.
    ASSERT_TRUE(waitUntil([&] { return view.pictureReady(2) && view.pictureReady(4); }));
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(view.itemRect(3).top(), 0);

    // A tap in the bottom quarter moves on a picture, unless the list is still moving.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 700));
    EXPECT_TRUE(view.isScrolling() || view.topIndex() == 4);
    ASSERT_TRUE(waitUntil([&] { return view.topIndex() == 4 && !view.isScrolling(); }));
    EXPECT_NEAR(view.itemRect(4).top(), 0, 0.5);
    view.setIsScrolling(true);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 700));
    QTest::qWait(600);
    EXPECT_EQ(view.topIndex(), 4) << "a tap while scrolling does nothing";

    // The right key does nothing while the menu is open.
    model.setShowMenu(true);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::qWait(600);
    EXPECT_EQ(view.topIndex(), 4);
    model.setShowMenu(false);

    // On the second to last picture the right key appends the next chapter and moves on.
    view.showImage(pages() - 2, false);
    QTest::keyClick(&view, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return int(model.images().size()) == 2 * pages(); }));
    ASSERT_TRUE(waitUntil([&] { return view.topIndex() == pages() - 1 && !view.isScrolling(); }));

    // Right to left: the right key shows the lower index, the left key the higher.
    view.setMode(2);
    EXPECT_EQ(view.shownPage(), pages() - 1);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.shownPage(), pages() - 2);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.shownPage(), pages());
    EXPECT_EQ(model.work()->durChapterIndex, 1);
    EXPECT_EQ(model.work()->durContentIndex, 1);
    // Ctrl and the wheel or keys zoom; a new page opens at the smallest scale.
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(view.zoom(), 1);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.zoom(), 1);
}

// Pictures of two shapes, as inline addresses, in the content cache of a work of no site: what the reader
// shows without any fetch.
TEST_F(MangaReader, PicturesFitTheWidthAndTheOneAtTheTopStaysWhileOthersArrive) {
    auto work = std::make_shared<SearchItem>(SearchItem::create({.siteId = QStringLiteral("inline-comic"),
                                                                 .name = QStringLiteral("两种形状"),
                                                                 .url = QStringLiteral("/inline"),
                                                                 .siteType = SiteType::comic}));
    ChapterItem only;
    only.name = QStringLiteral("第1话");
    work->mutableChapters() = {only};
    Json pages = Json::array();
    for (int i = 0; i < 12; ++i) {
        QImage image(400, i % 2 ? 1000 : 200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 30, 80, 220));
        pages.push_back(("data:image/png;base64," + png(image).toBase64()).toStdString());
    }
    CacheDataItem cached;
    cached.siteId = *work->siteId;
    cached.searchUrl = *work->url;
    cached.time = QDateTime::currentMSecsSinceEpoch();
    cached.content = QString::fromStdString(pages.dump());
    runTask(CacheDataItemManage::update(cached));

    Profile::instance().setMangaDirection(0);
    SiteRule none;
    none.siteId = work->siteId;
    MangaPageModel model(none, work);
    MangaView view(&model);
    view.resize(1280, 800);
    view.show();
    runTask(model.start());
    ASSERT_EQ(model.images().size(), 12u);
    view.showImage(6, false);
    // Before the pictures come, each has a reserved height; wide windows show them at a bounded width.
    const QRectF reserved = view.itemRect(7);
    EXPECT_EQ(reserved.width(), MangaView::widestPicture);
    EXPECT_EQ(reserved.left(), (1280 - MangaView::widestPicture) / 2);
    EXPECT_GT(reserved.height(), 0);
    ASSERT_TRUE(waitUntil([&] {
        view.repaint();
        return view.pictureReady(4) && view.pictureReady(5) && view.pictureReady(6) && view.pictureReady(7);
    }));
    view.repaint();
    EXPECT_DOUBLE_EQ(view.itemRect(6).top(), 0) << "the picture at the top did not move";
    EXPECT_EQ(view.topIndex(), 6);
    EXPECT_DOUBLE_EQ(view.itemRect(6).height(), MangaView::widestPicture / 2.0);
    EXPECT_DOUBLE_EQ(view.itemRect(7).height(), MangaView::widestPicture * 2.5);
    EXPECT_DOUBLE_EQ(view.itemRect(7).top(), view.itemRect(6).bottom());
    // Narrow: the width of the window.
    view.resize(420, 800);
    view.repaint();
    EXPECT_DOUBLE_EQ(view.itemRect(6).width(), 420);
    EXPECT_DOUBLE_EQ(view.itemRect(6).top(), 0);
}

}  // namespace
