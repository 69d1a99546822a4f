// The novel reader's text: paragraphs, pictures, filters and conversion; the layout's pages and places.
#include "page/novel/novel_layout.h"
#include "page/novel/novel_text.h"

#include "companion/companion_support.h"

#include <gtest/gtest.h>

namespace {

// Sets the expression, its replacement and the switch, nothing else. Tests that depend on an order
// fill in addTime or topTime themselves.
NovelContentFilter filter(const char* src, const char* to, bool enable = true) {
    NovelContentFilter made;
    made.src = QString::fromUtf8(src);
    made.to = QString::fromUtf8(to);
    made.enable = enable;
    return made;
}

// Flattens a chapter into one list, with a marker before each picture address, so that a single
// comparison checks order, content and kind of every entry.
QStringList texts(const ChapterText& chapter) {
    QStringList out;
    for (const NovelParagraph& paragraph : chapter.paragraphs)
        out << (paragraph.picture ? QStringLiteral("[图]") + paragraph.text : paragraph.text);
    return out;
}

TEST(NovelText, LinesBecomeParagraphsAndPicturesNeverText) {
    // Four source strings give five entries. The first splits at its line breaks into two trimmed
    // paragraphs and a picture, and its blank line is dropped. The tag with a src becomes a
    // picture, the one without a src leaves nothing. The last string loses its advert to the first
    // filter. The expression "(" does not compile and is passed over, and the third filter is
    // disabled, so 第三段 keeps its 三. The closing 0 asks for no conversion.
    const ChapterText chapter = NovelText::prepare(
        QStringLiteral("第一章"),
        {QStringLiteral("  第一段\n\n第二段  \n@img:/pic/1.png"), QStringLiteral("<img src=\"a.jpg\" alt=x>"),
         QStringLiteral("<img class=broken>"), QStringLiteral("广告：请访问某站 第三段")},
        {filter("广告：请访问某站\\s*", ""), filter("(", "x"), filter("第三", "第3", false)}, 0);
    EXPECT_EQ(texts(chapter),
              (QStringList{u"第一段"_qs, u"第二段"_qs, u"[图]/pic/1.png"_qs, u"[图]a.jpg"_qs, u"第三段"_qs}));
}

TEST(NovelText, ConvertsTheTitleAndTextButNotPictureAddresses) {
    ensureCompanion();
    // Mode 2 converts to traditional characters. The picture address contains 图, which would turn
    // into 圖 if the address were converted too, and the picture would no longer be found.
    const ChapterText traditional =
        NovelText::prepare(QStringLiteral("风起"), {QStringLiteral("云涌\n@img:/图/1.png")}, {}, 2);
    EXPECT_EQ(traditional.title, QStringLiteral("風起"));
    EXPECT_EQ(texts(traditional), (QStringList{u"雲湧"_qs, u"[图]/图/1.png"_qs}));
    // Mode 1 is the opposite direction, to simplified characters. An empty title is accepted.
    EXPECT_EQ(texts(NovelText::prepare(QString(), {QStringLiteral("雲湧")}, {}, 1)), QStringList{u"云涌"_qs});
}

// Builds 60 paragraphs of uneven length: the sentence is repeated 1 + i % 4 times, so paragraph 0
// has it once, paragraph 3 four times and paragraph 4 once again. The number at the start makes
// each paragraph distinct, so lost, doubled or swapped text shows up in a comparison.
ChapterText longChapter() {
    ChapterText chapter;
    chapter.title = QStringLiteral("第十二章 风起云涌之时");
    for (int i = 0; i < 60; ++i)
        chapter.paragraphs.push_back(
            {QStringLiteral("第%1段。").arg(i) +
                 QStringLiteral("晨雾还没散开，他把旧信折好放进袖中，故事便从这里开始。").repeated(1 + i % 4),
             false});
    return chapter;
}

TEST(NovelLayout, PagesHoldEveryCharacterOnceAtAnySize) {
    const ChapterText chapter = longChapter();
    // The title and the paragraphs are joined without separators. The pages' texts must add up to
    // exactly this string, so textOfPage() may not put line breaks or indents of its own into the
    // result.
    QString whole = chapter.title;
    for (const NovelParagraph& paragraph : chapter.paragraphs) whole += paragraph.text;
    for (const int fontSize : {15, 22, 40}) {
        for (const QSizeF area : {QSizeF(380, 620), QSizeF(900, 700), QSizeF(240, 300)}) {
            NovelStyle style;
            style.font.setPixelSize(fontSize);
            style.titleFont.setPixelSize(fontSize + 6);
            style.paragraphGap = 12;
            const LaidChapter laid = LaidChapter::layout(chapter, style, area);
            QString joined;
            // Offsets start at 0, so -1 lets the first page pass the order check below.
            int previousStart = -1;
            for (int page = 0; page < int(laid.pages().size()); ++page) {
                const auto& span = laid.pages()[size_t(page)];
                // The half pixel leaves room for rounding, since line heights need not be whole
                // numbers.
                EXPECT_LE(span.bottom - span.top, area.height() + 0.5) << "a page overflows";
                EXPECT_GE(span.start, previousStart) << "pages follow the text";
                previousStart = span.start;
                joined += laid.textOfPage(page);
            }
            // The check runs for nine combinations of font size and area, so the message names the
            // one that failed.
            EXPECT_EQ(joined, whole) << fontSize << " " << area.width() << "x" << area.height();
        }
    }
}

TEST(NovelLayout, AnOffsetKeepsItsPlaceAcrossLayouts) {
    const ChapterText chapter = longChapter();
    NovelStyle small;
    small.font.setPixelSize(16);
    // A copy of the small style with the text font doubled, so both layouts share every other
    // setting and differ by the font size alone.
    NovelStyle large = small;
    large.font.setPixelSize(32);
    const LaidChapter before = LaidChapter::layout(chapter, small, QSizeF(400, 600));
    const LaidChapter after = LaidChapter::layout(chapter, large, QSizeF(400, 600));
    // A page from the middle has text before and after it, so an offset that drifted either way
    // would lead to another page.
    const int page = int(before.pages().size()) / 2;
    // The offset counts characters from the start of the title, not pixels, which is why it still
    // has a meaning in a layout with other line and page breaks.
    const int offset = before.pages()[size_t(page)].start;
    // The text where the reader was is on the page the larger font opens at.
    const QString there = before.textOfPage(page).left(6);
    EXPECT_TRUE(after.textOfPage(after.pageOf(offset)).contains(there)) << there.toStdString();
    EXPECT_EQ(before.pageOf(0), 0);
    EXPECT_EQ(before.yOf(0), 0) << "offset 0 is the title, not the first line below it";
}

}  // namespace

#include "database/data_base.h"
#include "page/novel/content_filter_controller.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/wait_until.h"

namespace {

// Gives each test a database of its own. The folders member is built before the constructor body
// opens the database and destroyed after the destructor body has let go of it, so the scratch
// folders exist for as long as the database is in use. Moving either call out of these bodies
// would change that order.
class FilterStore : public ::testing::Test {
protected:
    FilterStore() { runTask(DataBaseUtils::init()); }
    ~FilterStore() override { DataBaseUtils::setDatabase(nullptr); }
    ScratchFolders folders;
};

TEST_F(FilterStore, EditingReplacesTheFilterAndPinnedOnesComeFirst) {
    NovelContentFilter first = filter("广告", "");
    first.addTime = 1;
    NovelContentFilter second = filter("某站", "本站");
    second.addTime = 2;
    runTask(NovelContentFulterManage::update(first));
    runTask(NovelContentFulterManage::update(second));
    // A new expression is a new record: the old one must not stay behind.
    runTask(
        ContentFilterController::replace(first, first.copyWith(first.addTime, {.src = QStringLiteral("广告\\d+")})));
    // The edited filter was given the addTime of the one it replaces, 1, so it still sorts before
    // the second filter with 2. If the old record had stayed, the size would be 3.
    auto stored = ContentFilterController::sortedFilters();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].src, QStringLiteral("广告\\d+")) << "in the order they were added";
    // A copy, because stored is assigned again below. It is the 某站 filter, added last, so only the
    // pin can bring it to the front.
    NovelContentFilter pinned = stored[1];
    pinned.topTime = 5;
    // The expression is unchanged here, so update() overwrites the record and the count stays at
    // two.
    runTask(NovelContentFulterManage::update(pinned));
    stored = ContentFilterController::sortedFilters();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].src, QStringLiteral("某站")) << "a pinned filter comes first";
    // Both apply in the reader, the pinned one first; a disabled one does not.
    NovelContentFilter off = filter("正文", "X", false);
    off.addTime = 3;
    runTask(NovelContentFulterManage::update(off));
    // 广告12某站正文 first becomes 广告12本站正文 through the pinned filter, then 本站正文 once 广告\d+ is removed.
    // With the disabled filter applied it would end in X.
    const ChapterText text = NovelText::prepare({}, {QStringLiteral("广告12某站正文")}, NovelText::activeFilters(), 0);
    EXPECT_EQ(texts(text), QStringList{u"本站正文"_qs});
}

TEST_F(FilterStore, ThePageChangesFiltersOnlyThroughItsController) {
    ContentFilterController controller;
    EXPECT_TRUE(controller.filters().empty());
    // problemOf() returns a message for an expression that can't be used and nothing for a good
    // one. The empty text has a message of its own, as it would compile without error.
    EXPECT_EQ(ContentFilterController::problemOf(QString()), QStringLiteral("请填写要替换的文字"));
    EXPECT_TRUE(ContentFilterController::problemOf(QStringLiteral("(广告"))->startsWith(u"表达式无效: "));
    EXPECT_FALSE(ContentFilterController::problemOf(QStringLiteral("广告\\d+")));

    runTask(ContentFilterController::add(QStringLiteral("广告"), QString()));
    // The controller's list is refreshed some time after the write, so the test waits for it. This
    // is an assertion because front() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([&] { return controller.filters().size() == 1; })) << "the list follows the store";
    const NovelContentFilter added = controller.filters().front();
    EXPECT_EQ(added.enable, true);
    // The filter passed in tells which record to replace. The expression changes, so this must
    // remove the old record as well as write the new one, which the size check below confirms.
    runTask(ContentFilterController::edit(added, QStringLiteral("广告\\d+"), QStringLiteral("x")));
    ASSERT_TRUE(waitUntil([&] { return controller.filters().front().src == u"广告\\d+"; }));
    ASSERT_EQ(controller.filters().size(), 1u) << "an edit replaces the filter";
    runTask(ContentFilterController::toggleEnabled(controller.filters().front()));
    runTask(ContentFilterController::togglePinned(controller.filters().front()));
    // Waiting for the pin shows that the second change has arrived. The check of enable after it
    // shows that pinning did not undo the switch set just before.
    ASSERT_TRUE(waitUntil([&] { return controller.filters().front().topTime.has_value(); }));
    EXPECT_EQ(controller.filters().front().enable, false);
    runTask(ContentFilterController::remove(controller.filters().front()));
    EXPECT_TRUE(waitUntil([&] { return controller.filters().empty(); }));
}

}  // namespace

#include "page/novel/novel_background.h"
#include "support/pictures.h"

#include <QDir>
#include <QFile>

namespace {

TEST(NovelBackground, EachFitPlacesThePictureCentredOnThePage) {
    const QRectF page(0, 0, 400, 800);
    // All cases use a page of 400 x 800. For cover, a 200 x 100 picture could grow by 2 in width
    // or by 8 in height; the larger factor gives 1600 x 800, and centring puts x at (400 - 1600) /
    // 2 = -600. For inside, the smaller factor gives 400 x 200 with y at (800 - 200) / 2 = 300.
    const struct {
        int fit;
        QSizeF picture;
        // A negative x or y means that the picture hangs over the page by that much on both sides.
        QRectF expected;
    } cases[] = {
        {0, {100, 100}, page},                  // stretched over the page
        {1, {200, 100}, {0, 300, 400, 200}},    // inside: the width limits
        {2, {200, 100}, {-600, 0, 1600, 800}},  // cover: the height limits
        {3, {100, 400}, {0, -400, 400, 1600}},  // the width, whatever the height
        {4, {800, 400}, {-600, 0, 1600, 800}},  // the height, whatever the width
        {5, {100, 50}, {150, 375, 100, 50}},    // natural size
        {6, {100, 50}, {150, 375, 100, 50}},    // scaled down only when too large ...
        {6, {800, 800}, {0, 200, 400, 400}},    // ... as here
        {9, {100, 50}, {150, 375, 100, 50}},    // an unknown mode: natural size
    };
    for (const auto& c : cases)
        EXPECT_EQ(NovelBackground::place(c.picture, page, c.fit), c.expected) << "fit " << c.fit;
    // One name for each of the modes 0 to 6. Adding a mode means adding a name and a row above.
    EXPECT_EQ(NovelBackground::fitNames().size(), 7);
}

TEST(NovelBackground, FiltersChangeThePictureAndNoneLeavesIt) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    // One flat colour, so the pixel at (1, 1) can stand for the whole picture.
    picture.fill(QColor(200, 40, 40));
    EXPECT_EQ(NovelBackground::filtered(picture, 0).pixelColor(1, 1), QColor(200, 40, 40));
    // The filters are checked by their effect and not by exact values: 1 makes the three channels
    // equal, 2 lowers the red, 3 raises the green. Their strength can be tuned without touching
    // the test.
    const QColor grey = NovelBackground::filtered(picture, 1).pixelColor(1, 1);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue());
    EXPECT_LT(NovelBackground::filtered(picture, 2).pixelColor(1, 1).red(), 200);
    EXPECT_GT(NovelBackground::filtered(picture, 3).pixelColor(1, 1).green(), 40);
}

TEST(NovelBackground, APickedPictureIsCopiedIntoTheFolderUnderItsName) {
    ScratchFolders folders;
    const QString picked = folders.file(QStringLiteral("晨光.png"), pngBytes({8, 8}, Qt::red));
    EXPECT_EQ(NovelBackground::importFile(picked), QStringLiteral("晨光.png"));
    EXPECT_EQ(QImage(NovelBackground::pathOf(QStringLiteral("晨光.png"))).pixelColor(0, 0), QColor(Qt::red));
    // Rewrites the source under the same name, so picked now leads to a blue picture. The import
    // must overwrite the stored copy, and QFile::copy on its own refuses a target that exists.
    folders.file(QStringLiteral("晨光.png"), pngBytes({8, 8}, Qt::blue));
    ASSERT_TRUE(NovelBackground::importFile(picked));
    EXPECT_EQ(QImage(NovelBackground::pathOf(QStringLiteral("晨光.png"))).pixelColor(0, 0), QColor(Qt::blue))
        << "picked again, it replaces the first";

    // The name ends in .png but the content is no picture, so the import has to look at the
    // content. It must also leave nothing behind in the folder.
    const QString text = folders.file(QStringLiteral("notes.png"), "no picture");
    EXPECT_FALSE(NovelBackground::importFile(text));
    EXPECT_FALSE(QFile::exists(NovelBackground::pathOf(QStringLiteral("notes.png"))));
    EXPECT_FALSE(NovelBackground::importFile(QDir(folders.root()).filePath(QStringLiteral("missing.png"))));
    // A stored name reaches no file outside the folder.
    EXPECT_EQ(NovelBackground::pathOf(QStringLiteral("../../secret.png")),
              NovelBackground::pathOf(QStringLiteral("secret.png")));
    // An empty name gives an empty path and not the path of the folder itself.
    EXPECT_TRUE(NovelBackground::pathOf(QString()).isEmpty());
}

}  // namespace

#include "database/profile.h"
#include "page/novel/reader_fonts.h"

#include <QFont>

namespace {

// Borrows the FilterStore fixture for its database and scratch folders; no filter is involved.
TEST_F(FilterStore, TheReaderOffersTheFontsOfTheFolderAndChoosesOnlyRealOnes) {
    // Needs the DejaVu font at this Linux path. Without it the assertion below ends the test.
    QFile dejavu(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(dejavu.open(QIODevice::ReadOnly));
    const QByteArray font = dejavu.readAll();
    QDir().mkpath(ReaderFonts::folder());
    // The names and contents are crossed on purpose: readme.txt holds a real font under a wrong
    // extension, and broken.ttf has the right extension without a font. Each QFile closes at the
    // end of its turn, so the bytes are on disk before the folder is listed.
    for (const char* name : {"宋体10.ttf", "宋体9.OTF", "readme.txt", "broken.ttf"}) {
        QFile file(QDir(ReaderFonts::folder()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The string_view makes this a comparison of the text; two char pointers would be compared
        // by address.
        file.write(std::string_view(name) == "broken.ttf" ? QByteArray("no font") : font);
    }
    // The list goes by extension alone, in either case, so broken.ttf is offered and readme.txt is
    // not. The order is by character: 宋体10 comes before 宋体9 because 1 sorts before 9.
    EXPECT_EQ(ReaderFonts::available(), (QStringList{u"broken.ttf"_qs, u"宋体10.ttf"_qs, u"宋体9.OTF"_qs}));

    Profile& profile = Profile::instance();
    EXPECT_TRUE(ReaderFonts::choose(QStringLiteral("宋体9.OTF")));
    EXPECT_EQ(profile.novelFontFamily(), QStringLiteral("宋体9.OTF"));
    // The file name serves as the family name, and a font substitution leads from it to the family
    // inside the file. value(0) yields an empty string when there is no substitution, so the check
    // fails without a crash.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("宋体9.OTF")).value(0).toLower(), u"dejavu sans"_qs);
    // A file that is no font, or none at all, leaves the choice as it was.
    EXPECT_FALSE(ReaderFonts::choose(QStringLiteral("broken.ttf")));
    EXPECT_FALSE(ReaderFonts::choose(QStringLiteral("gone.ttf")));
    EXPECT_EQ(profile.novelFontFamily(), QStringLiteral("宋体9.OTF"));
    // The empty name is a valid choice that clears the family, unlike a name whose file is
    // missing.
    EXPECT_TRUE(ReaderFonts::choose(QString()));
    EXPECT_EQ(profile.novelFontFamily(), QString());
}

}  // namespace
