// Local books: TXT chapters and their headings, the encoding of a TXT file, EPUB 2 and EPUB 3 tables of
// contents, damaged and hostile files, paragraphs, and storing a book again.
#include "exchange/local_book.h"
#include "exchange/local_book_decode.h"

#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "support/epub_books.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <zip.h>
#include <QDir>
#include <QImage>
#include <QStringEncoder>

namespace {

// A chapter without a name gives an empty string, so the list keeps one entry for each chapter.
QStringList names(const LocalBook& book) {
    QStringList out;
    for (const ChapterItem& chapter : book.work.chapterList()) out << chapter.name.value_or(QString());
    return out;
}

QStringList bodies(const LocalBook& book) {
    QStringList out;
    for (const QString& body : book.bodies) out << body;
    return out;
}

TEST(LocalBookText, ChaptersAtTheHeadings) {
    // Text before the first heading becomes a chapter titled with the word null, even when it is
    // only two spaces and a line feed. A last heading with nothing after it gets the body 全文完. 回,
    // 卷 and 节 open a chapter as 章 does, but 话 does not, so 第十话 stays in the body above it. The
    // number may be Chinese or a digit, as in 第3卷.
    const struct {
        const char* name;
        const char* text;
        QStringList chapters;
        QStringList bodies;
    } cases[] = {
        {"headings from the first line",
         "第一章 开始\n正文一\n第二章 继续\n正文二",
         {u"第一章 开始"_qs, u"第二章 继续"_qs},
         {u"正文一"_qs, u"正文二"_qs}},
        {"a preface",
         "序言\n第一章 开始\n正文一\n第二章 继续\n正文二",
         {u"null"_qs, u"第一章 开始"_qs, u"第二章 继续"_qs},
         {u"序言"_qs, u"正文一"_qs, u"正文二"_qs}},
        {"white space before the first heading",
         "  \n第一章 开始\n正文一",
         {u"null"_qs, u"第一章 开始"_qs},
         {QString(), u"正文一"_qs}},
        {"a heading repeated right after itself",
         "第一章 开始\n第一章 开始\n正文一",
         {u"第一章 开始"_qs},
         {u"正文一"_qs}},
        {"the last heading ends the text",
         "第一章 开始\n正文一\n第二章 完",
         {u"第一章 开始"_qs, u"第二章 完"_qs},
         {u"正文一"_qs, u"全文完"_qs}},
        {"other markers",
         "第十回 相逢\n甲\n第3卷 上\n乙\n第一节 序\n丙\n第十话 标题\n丁",
         {u"第十回 相逢"_qs, u"第3卷 上"_qs, u"第一节 序"_qs},
         {u"甲"_qs, u"乙"_qs, u"丙\n第十话 标题\n丁"_qs}},
        // A book without headings is one chapter of the whole text.
        {"no headings", "只有一段话。\n又一段。", {u"book"_qs}, {u"只有一段话。\n又一段。"_qs}},
        // Only a whole title line is stripped from a body: a line that merely starts like it stays.
        {"a line that starts like the title",
         "第一章 开始\n第一章 开始了吗\n正文",
         {u"第一章 开始"_qs},
         {u"第一章 开始了吗\n正文"_qs}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The text is handed over directly, so no file has to exist at this path. The path still
        // matters: it becomes the url, and its base name is the title of the chapter when there
        // are no headings.
        const LocalBook book = LocalBooks::parseTextOf(QStringLiteral("/books/book.txt"), QString::fromUtf8(row.text));
        EXPECT_EQ(names(book), row.chapters);
        EXPECT_EQ(bodies(book), row.bodies);
        EXPECT_EQ(book.work.chaptersCount, row.chapters.size());
        EXPECT_EQ(book.work.siteId, QStringLiteral("localBook"));
        EXPECT_EQ(book.work.url, QStringLiteral("/books/book.txt"));
    }
}

// Encodes text as GBK through iconv. GBK takes at most two bytes for a character, so twice the
// UTF-8 length plus eight always has room. iconv lowers outLeft as it writes, and what is left at
// the end is cut off. Pass only characters that GBK has.
QByteArray gbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t convert = iconv_open("GBK", "UTF-8");
    QByteArray out(utf8.size() * 2 + 8, '\0');
    // iconv wants a pointer to non-const input, though it only reads from it.
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    iconv(convert, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(convert);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

TEST(LocalBookText, TheEncodingIsJudgedOnEnoughOfTheFile) {
    const QString book = QStringLiteral("目录\n第一章 风起\n晨雾还没散开。\n");
    // 目录 is C4 BF C2 BC in GBK, which is also two well-formed UTF-8 characters. Only 第 on the next
    // line, B5 DA, cannot be UTF-8, so a judgement on the first line alone would be wrong.
    EXPECT_EQ(AutoDecode::autoReadBytes(gbk(book)), book) << "GBK whose first bytes look like UTF-8";
    EXPECT_EQ(AutoDecode::autoReadBytes(QStringLiteral("abc中").toUtf8()), QStringLiteral("abc中"));
    EXPECT_EQ(AutoDecode::autoReadBytes(book.toUtf8()), book);
    // The decoder leaves the mark in the text as U+FEFF, so the chapter parser has to cope with it
    // in front of the first heading.
    EXPECT_EQ(AutoDecode::autoReadBytes(QByteArray("\xEF\xBB\xBF") + book.toUtf8()), QChar(0xFEFF) + book);
    EXPECT_EQ(AutoDecode::autoReadBytes("plain ascii"), QStringLiteral("plain ascii"));
    EXPECT_EQ(AutoDecode::autoReadBytes({}), QString());
    // A file of other bytes reads as text with replacement characters, never fails.
    QByteArray binary;
    // 97 is odd, so 256 steps in a row pass through each byte value once, and the 4096 bytes hold
    // each value 16 times.
    for (int i = 0; i < 4096; ++i) binary.append(char((i * 97 + 13) % 256));
    EXPECT_FALSE(AutoDecode::autoReadBytes(binary).isEmpty());
}

// Returning QByteArray matters: encode() gives a lazy result that refers to the encoder, and the
// conversion here runs while the encoder is still alive. The UTF-16 encodings get no byte order
// mark, so rows that want one put it in front themselves.
QByteArray encoded(const char* name, const QString& text) {
    QStringEncoder encoder(name);
    return encoder.encode(text);
}

// Books as Windows editors and old sites save them: a few odd bytes cost a character each, never the book.
TEST(LocalBookText, GbAndUtf16BooksKeepTheirChaptersAndText) {
    // The book is cut at the end of the first body, so a row can put odd bytes exactly there. Only
    // the first body may then differ; the second heading and its text have to come through whole.
    const QString first = QStringLiteral("第一章 开始\n正文一");
    const QString second = QStringLiteral("\n第二章 继续\n正文二，一万。");
    const QString book = first + second;
    // In the damaged pair, C4 opens a two-byte code but a line feed follows. It has to cost one
    // replacement character and leave the line feed alone, or the second heading would no longer
    // start a line and its chapter would be lost.
    const struct {
        const char* name;
        QByteArray bytes;
        QString firstBody;
    } cases[] = {
        {"GBK with the euro byte of code page 936", gbk(first) + "\x80" + gbk(second), u"正文一€"_qs},
        {"GBK with a damaged pair", gbk(first) + "\xC4" + gbk(second), u"正文一\uFFFD"_qs},
        {"GB18030 with four-byte codes", encoded("GB18030", first + u"Ö😀"_qs + second), u"正文一Ö😀"_qs},
        {"UTF-8 with a stray byte", first.toUtf8() + "\xFF" + second.toUtf8(), u"正文一\uFFFD"_qs},
        {"UTF-16 with a mark", "\xFF\xFE" + encoded("UTF-16LE", book), u"正文一"_qs},
        {"UTF-16 big-endian with a mark", "\xFE\xFF" + encoded("UTF-16BE", book), u"正文一"_qs},
        {"UTF-16 without a mark", encoded("UTF-16LE", book), u"正文一"_qs},
        {"a UTF-8 mark before the first heading", "\xEF\xBB\xBF" + book.toUtf8(), u"正文一"_qs},
        {"line ends of carriage returns alone", QString(book).replace(u'\n', u'\r').toUtf8(), u"正文一"_qs},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Decoding and parsing run one after the other, as a mark or a lone carriage return that
        // survives the first step can still spoil the headings in the second.
        const LocalBook parsed = LocalBooks::parseTextOf(u"/b.txt"_qs, AutoDecode::autoReadBytes(row.bytes));
        EXPECT_EQ(names(parsed), (QStringList{u"第一章 开始"_qs, u"第二章 继续"_qs}));
        EXPECT_EQ(bodies(parsed), (QStringList{row.firstBody, u"正文二，一万。"_qs}));
    }
}

// Traditional Chinese novels come in Big5, and UTF-16 books of dense Chinese have few ASCII characters to
// show their byte order; neither is mistaken for GBK, nor GBK or UTF-8 for them.
TEST(LocalBookText, Big5AndDenseUtf16BooksAreRecognised) {
    const QString traditional = QStringLiteral(
        "第一章 風起\n晨霧還沒散開，他把舊信摺好放進袖中，故事便從這裡開始。燈火一盞一盞亮起，遠處傳來鐘聲。\n"
        "第二章 雲湧\n「你終於來了。」她說，聲音輕得像窗外的雨。\n");
    const QString simplified = QStringLiteral(
        "第一章 风起\n晨雾还没散开，他把旧信折好放进袖中，故事便从这里开始。灯火一盏一盏亮起，远处传来钟声。\n"
        "第二章 云涌\n“你终于来了。”她说，声音轻得像窗外的雨。\n");
    QString dense;  // one line feed in 120 characters
    // mid(7, 40) skips the first heading line, six characters and its line feed, and takes 40
    // characters of the sentence after it, which has no line feed within them. Three times that
    // plus one line feed makes 121 characters, and 20 such lines make the text.
    for (int line = 0; line < 20; ++line) dense += simplified.mid(7, 40).repeated(3) + u'\n';
    // The traditional UTF-16 row loses its line feeds too, which leaves the two spaces in the
    // headings as its only ASCII characters. Big5 is also tried on a single short line, where
    // there is little to judge by.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Big5", encoded("Big5", traditional), traditional},
        {"Big5 of one short line", encoded("Big5", u"第一章 風起\n臺灣"_qs), u"第一章 風起\n臺灣"_qs},
        {"GBK of traditional characters", gbk(traditional), traditional},
        {"GBK", gbk(simplified), simplified},
        {"UTF-8", traditional.toUtf8(), traditional},
        {"dense UTF-16", encoded("UTF-16LE", dense), dense},
        {"dense UTF-16 big-endian", encoded("UTF-16BE", dense), dense},
        {"dense traditional UTF-16", encoded("UTF-16LE", QString(traditional).remove(u'\n')),
         QString(traditional).remove(u'\n')},
        {"dense GBK", gbk(dense), dense},
        {"dense UTF-8", dense.toUtf8(), dense},
        {"English", "A plain English line, and another one.\n", u"A plain English line, and another one.\n"_qs},
    };
    for (const auto& row : cases) EXPECT_EQ(AutoDecode::autoReadBytes(row.bytes), row.text) << row.name;
}

TEST(LocalBookText, ParagraphsSplitAtLineFeedsAndLongSpaces) {
    // Two spaces are enough to split, so the indent in front of 段一 yields an empty first
    // paragraph. A single space, as in 一 句 below, stays inside its paragraph.
    EXPECT_EQ(LocalBooks::paragraphsOf(QStringLiteral("  段一\n段二    段三")),
              (QStringList{QString(), u"段一"_qs, u"段二"_qs, u"段三"_qs}));
    EXPECT_EQ(LocalBooks::paragraphsOf(QStringLiteral("一 句\n二")), (QStringList{u"一 句"_qs, u"二"_qs}));
}

// Google Test builds a new fixture for each test, so the scratch folders are not shared between
// tests.
class LocalBookFiles : public ::testing::Test {
protected:
    // Gives back the path of the file. Writing the same name again replaces the content under the
    // same path, which the test of storing twice builds on.
    QString write(const QString& name, const QByteArray& bytes) const { return folders.file(name, bytes); }
    ScratchFolders folders;
};

TEST_F(LocalBookFiles, Epub2TableOfContentsInReadingOrder) {
    const QString path = write(QStringLiteral("二.epub"), SampleEpub::epub2());
    const LocalBook book = LocalBooks::parseEpub(path);
    // Nested entries come out as one flat list, a parent before its children.
    EXPECT_EQ(names(book), (QStringList{u"第一卷"_qs, u"第一章"_qs, u"第一节"_qs, u"第二章"_qs}));
    EXPECT_EQ(book.bodies.at(0), QStringLiteral("卷首语&序"));
    EXPECT_EQ(book.bodies.at(1), QStringLiteral("甲段\n\n乙段"));
    EXPECT_TRUE(book.bodies.at(2).contains(u"<img src=\"data:image/png;base64,\">"_qs));  // the book lacks it
    // Chapter addresses count from one: the chapter at index 2 is 3.txt.
    EXPECT_EQ(book.work.chapterList().at(2).url, QStringLiteral("3.txt"));
}

TEST_F(LocalBookFiles, Epub3NavigationWithNestedEntriesAndEncodedPaths) {
    const QString path = write(QStringLiteral("三.epub"), SampleEpub::epub3());
    const LocalBook book = LocalBooks::parseEpub(path);
    // The part without a document of its own is left out; its chapters are not.
    EXPECT_EQ(names(book), (QStringList{u"第一章 风起"_qs, u"第二章"_qs}));
    EXPECT_EQ(bodies(book), (QStringList{u"一"_qs, u"二"_qs}));
}

// Every letter of the reading order lands in exactly one chapter: anchors cut a document between entries,
// pages that no entry names go with the entry before them, pictures come along as data addresses.
TEST_F(LocalBookFiles, PublishedEpubKeepsEveryLetterOnceAndItsPictures) {
    const QString path = write(QStringLiteral("版.epub"), SampleEpub::publisherEpub());
    const LocalBook book = LocalBooks::parseEpub(path);
    const QStringList titles{u"第一部"_qs, u"第一章"_qs, u"第二章"_qs, u"第三章"_qs, u"第四章"_qs};
    // Stops here on a mismatch, because the checks further down reach into the bodies by index.
    ASSERT_EQ(names(book), titles);
    QString letters;
    int pictures = 0;
    for (const QString& body : book.bodies) {
        for (const QString& line : body.split(u'\n')) {
            if (line.startsWith(u"<img")) {
                // A body holds only the address of a picture, made from the path and its index,
                // while the bytes sit in book.pictures. Each index is tried until its address
                // gives this very line; -1 means the body points at a picture the book does not
                // have.
                qsizetype shown = -1;
                for (size_t i = 0; i < book.pictures.size(); ++i)
                    if (line ==
                        u"<img src=\""_qs + CacheDataItemManage::localPictureAddress(path, qint64(i)) + u"\">"_qs)
                        shown = qsizetype(i);
                ASSERT_GE(shown, 0) << line.toStdString();
                const QString& address = book.pictures[size_t(shown)];
                EXPECT_TRUE(address.startsWith(u"data:image/png;base64,"_qs)) << address.left(60).toStdString();
                // Everything after the first comma is the base64 part. Decoding it to an image of
                // the right size shows that the bytes came through whole.
                EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(address.section(u',', 1).toLatin1())).size(),
                          QSize(40, 60));
                ++pictures;
            } else if (!titles.contains(line.trimmed())) {
                // Titles are passed over and white space is dropped, so what remains is the bare
                // text in reading order. A letter lost, doubled or moved changes the string
                // compared below.
                letters += line.simplified().remove(u' ');
            }
        }
    }
    EXPECT_EQ(letters, QStringLiteral("封面题字部首语甲一甲二乙一丙一插曲一段丁一"))
        << "a page outside the linear order stays out";
    EXPECT_EQ(pictures, 2);
    const auto lines = [&](size_t chapter) { return book.bodies.at(chapter).split(u'\n', Qt::SkipEmptyParts); };
    EXPECT_EQ(lines(1), (QStringList{u"甲一"_qs, u"甲二"_qs}));
    EXPECT_EQ(lines(2), (QStringList{u"乙一"_qs}));
    // 插曲一段 comes from the page that no entry names, and lands in the chapter before it.
    EXPECT_EQ(lines(3), (QStringList{u"丙一"_qs, u"插曲一段"_qs}));
}

TEST_F(LocalBookFiles, DamagedAndHostileFilesGiveAMessage) {
    const QByteArray whole = SampleEpub::zipOf({{"META-INF/container.xml", SampleEpub::container}});
    // A zip keeps its directory at the end, so the first half of the file cannot be opened as an
    // archive.
    const QString cut = write(QStringLiteral("cut.epub"), whole.left(whole.size() / 2));
    EXPECT_THROW(LocalBooks::parseEpub(cut), LocalBookError);
    EXPECT_THROW(LocalBooks::parseEpub(write(QStringLiteral("none.epub"), "not a zip at all")), LocalBookError);
    // A sound zip, but without META-INF/container.xml there is nothing that leads to the book.
    EXPECT_THROW(LocalBooks::parseEpub(write(QStringLiteral("empty.epub"), SampleEpub::zipOf({{"mimetype", "x"}}))),
                 LocalBookError);
    // An entry that unpacks to more than any book needs is refused, not unpacked.
    // The entry says it unpacks to 4 GB: it is refused before anything is unpacked.
    QByteArray bombBytes = SampleEpub::zipOf({{"META-INF/container.xml", SampleEpub::container}});
    // A zip states the unpacked size twice: 22 bytes into the local header of an entry and 24
    // bytes into its directory record. Both are set to FF FF FF FF, 4,294,967,295 bytes, so the
    // two agree on the false size. The archive has a single entry, so the first match of each
    // signature is the right one.
    for (const auto& [signature, offset] :
         {std::pair{QByteArray("PK\x03\x04"), 22}, std::pair{QByteArray("PK\x01\x02"), 24}}) {
        const qsizetype at = bombBytes.indexOf(signature);
        ASSERT_GE(at, 0);
        for (int i = 0; i < 4; ++i) bombBytes[at + offset + i] = char(0xFF);
    }
    const QString bomb = write(QStringLiteral("bomb.epub"), bombBytes);
    EXPECT_THROW(LocalBooks::parseEpub(bomb), LocalBookError);
    // A text file that cannot be opened reports the same kind of error as a broken book. This name
    // was never written to the folder.
    EXPECT_THROW(LocalBooks::parseText(QDir(folders.root()).filePath(QStringLiteral("missing.txt"))), LocalBookError);
}

TEST_F(LocalBookFiles, StoringAgainLeavesNoOldChapterBehind) {
    // The database has to be there before anything is stored.
    runTask(DataBaseUtils::init());
    const QString path =
        write(QStringLiteral("书.txt"), gbk(QStringLiteral("第一章 甲\n一\n第二章 乙\n二\n第三章 丙\n三")));
    runTask(LocalBooks::store(LocalBooks::parseText(path)));
    const auto chaptersStored = [&] {
        int count = 0;
        // Looks two places beyond the three chapters, so a row too many would be counted as well.
        // Each row that is found adds one.
        for (std::int64_t i = 0; i < 5; ++i)
            count += CacheDataItemManage::getSync(CacheDataItem::idOf(u"localBook"_qs, path, i)).has_value();
        return count;
    };
    EXPECT_EQ(chaptersStored(), 3);
    ASSERT_EQ(FavoriteManage::list().size(), 1u);
    // The book is named after the file, without its extension.
    EXPECT_EQ(FavoriteManage::list().front().searchItem->name, QStringLiteral("书"));

    // The same path means the same book, since the row ids are made from the path and the chapter
    // index. The new file has one chapter, so the rows at index 1 and 2 must go, and the favourite
    // must be updated rather than added again.
    write(QStringLiteral("书.txt"), QStringLiteral("第一章 甲\n一").toUtf8());
    runTask(LocalBooks::store(LocalBooks::parseText(path)));
    EXPECT_EQ(chaptersStored(), 1);
    EXPECT_EQ(FavoriteManage::list().size(), 1u);
    const auto first = CacheDataItemManage::getSync(CacheDataItem::idOf(u"localBook"_qs, path, 0));
    // A body is stored as a JSON array of its paragraphs.
    EXPECT_EQ(first->content, QStringLiteral(R"(["一"])"));
    DataBaseUtils::setDatabase(nullptr);
}

}  // namespace

namespace {

// Head and body go in as raw bytes, so a test can pass text in another encoding or markup that is
// not well formed. There is no XML declaration; a test that needs one puts it in front.
QByteArray xhtml(const QByteArray& head, const QByteArray& body) {
    return R"(<html xmlns="http://www.w3.org/1999/xhtml"><head>)" + head + "</head><body>" + body + "</body></html>";
}

QByteArray ncxOf(const QByteArray& points) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><navMap>)" +
           points + "</navMap></ncx>";
}

// Children sit inside the element of their parent, which is how the table nests. The label is not
// escaped, and one row below uses that to put &nbsp; into it.
QByteArray point(const char* label, const char* src, const QByteArray& children = {}) {
    return QByteArray("<navPoint><navLabel><text>") + label + "</text></navLabel><content src=\"" + src + "\"/>" +
           children + "</navPoint>";
}

// A book of the documents c1.xhtml, c2.xhtml ... in reading order, with the given package title and tables.
QByteArray shapedBook(const QByteArray& title, const QByteArray& ncx, const QByteArray& nav,
                      const std::vector<QByteArray>& documents) {
    // Documents are numbered from one in their file names and from zero in their ids: the first is
    // c1.xhtml with id d0. The tables a test passes in have to link to the file names.
    QByteArray manifest, spine;
    std::vector<std::pair<std::string, QByteArray>> files;
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::string name = "c" + std::to_string(i + 1) + ".xhtml";
        manifest += "<item id=\"d" + QByteArray::number(qsizetype(i)) + "\" href=\"" + name.c_str() +
                    "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"d" + QByteArray::number(qsizetype(i)) + "\"/>";
        files.emplace_back("OEBPS/" + name, documents[i]);
    }
    // An empty table is left out altogether, from the manifest as well as the archive, which is
    // how a row asks for a book without one.
    if (!ncx.isEmpty()) manifest += R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)";
    if (!nav.isEmpty())
        manifest += R"(<item id="nav" href="nav.xhtml" properties="nav" media-type="application/xhtml+xml"/>)";
    // The title goes in unescaped, so "A & B" makes a package file that is not well-formed XML,
    // and the book still has to open.
    const QByteArray opf = R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0">)"
                           R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)" +
                           title + "</dc:title></metadata><manifest>" + manifest + "</manifest><spine" +
                           (ncx.isEmpty() ? "" : " toc=\"ncx\"") + ">" + spine + "</spine></package>";
    std::vector<std::pair<const char*, QByteArray>> entries{{"mimetype", "application/epub+zip"},
                                                            {"META-INF/container.xml", SampleEpub::container},
                                                            {"OEBPS/content.opf", opf}};
    if (!ncx.isEmpty()) entries.emplace_back("OEBPS/toc.ncx", ncx);
    if (!nav.isEmpty()) entries.emplace_back("OEBPS/nav.xhtml", nav);
    // The entries hold bare pointers into the names in files. Nothing may be added to files from
    // here on, because a vector that grows moves its strings, and files has to live until zipOf()
    // is done.
    for (const auto& [name, bytes] : files) entries.emplace_back(name.c_str(), bytes);
    return SampleEpub::zipOf(entries);
}

}  // namespace

// Books as tools and hands make them (each body given as its stored paragraphs): documents in other encodings, HTML's
// references, markup a strict XML reader refuses, lists and tables, comments, headings unlike the table's labels,
// entries without text and books without a table.
TEST_F(LocalBookFiles, BooksOfEveryShapeOpenAndReadRight) {
    const QByteArray twoPoints = ncxOf(point("第一章", "c1.xhtml") + point("第二章", "c2.xhtml"));
    // The heading equals the label of the table entry, so it is dropped from the body and only 甲
    // stays. The title 一 differs from the heading on purpose: in the row without a table the
    // chapter is called 第一章, so a heading goes before the title, and the second document, which
    // has no heading, falls back to its title.
    const QByteArray plain1 = xhtml("<title>一</title>", "<h1>第一章</h1><p>甲</p>");
    const QByteArray plain2 = xhtml("<title>二</title>", "<h1>第二章</h1><p>乙</p>");
    // A few rows need tracing. References are resolved once, so &amp;lt; becomes &lt; and stops
    // there. An unclosed br makes the nav ill-formed, and the NCX takes over. In the last row 第一卷
    // has only its heading and drops out. 第一章 and 又一章 point at the same document, and the later
    // entry gets all of it; its heading 第一章 is unlike the label 又一章, so it stays as a paragraph.
    const struct {
        const char* name;
        QByteArray book;
        QStringList chapters;
        QStringList bodies;
    } cases[] = {
        {"GBK, Big5 and UTF-16 documents",
         shapedBook("书", twoPoints, {},
                    {"<?xml version=\"1.0\" encoding=\"gbk\"?>" + xhtml({}, encoded("GBK", u"<p>简体中文€</p>"_qs)),
                     xhtml("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"/>",
                           encoded("Big5", u"<p>繁體中文</p>"_qs))}),
         {u"第一章"_qs, u"第二章"_qs},
         {u"简体中文€"_qs, u"繁體中文"_qs}},
        {"a UTF-16 document with its mark",
         shapedBook("书", ncxOf(point("第一章", "c1.xhtml")), {},
                    {"\xFF\xFE" + encoded("UTF-16LE",
                                          u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><html><body>"
                                          u"<p>双字节</p></body></html>"_qs)}),
         {u"第一章"_qs},
         {u"双字节"_qs}},
        {"named and numeric references",
         shapedBook("书", ncxOf(point("第一章", "c1.xhtml")), {},
                    {xhtml({}, "<p>&ldquo;引号&rdquo;&mdash;&hellip;&copy;&#x4E00;&#19968;&amp;lt;</p>")}),
         {u"第一章"_qs},
         {u"“引号”—…©一一&lt;"_qs}},
        {"&nbsp; in the nav, & in the title, &nbsp; in the NCX",
         shapedBook("A & B", ncxOf(point("第一章&nbsp;风起", "c1.xhtml") + point("第二章", "c2.xhtml")),
                    R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>)"
                    R"(<nav epub:type="toc"><h2>目录&nbsp;</h2><ol><li><a href="c1.xhtml">第一章&nbsp;风起</a></li>)"
                    R"(<li><a href="c2.xhtml">第二章</a></li></ol></nav></body></html>)",
                    {xhtml({}, "<p>甲</p>"), plain2}),
         {u"第一章 风起"_qs, u"第二章"_qs},
         {u"甲"_qs, u"乙"_qs}},
        {"a nav that is no XML falls back to the NCX",
         shapedBook("书", twoPoints,
                    R"(<html><body><nav epub:type="toc"><ol><li><a href="c1.xhtml">第一章</a><br></li>)"
                    R"(<li><a href="c2.xhtml">第二章</a></li></ol></nav></body></html>)",
                    {plain1, plain2}),
         {u"第一章"_qs, u"第二章"_qs},
         {u"甲"_qs, u"乙"_qs}},
        {"no table: the spine by its headings",
         shapedBook("书", {}, {}, {plain1, xhtml("<title>第二章 标题</title>", "<p>乙</p>")}),
         {u"第一章"_qs, u"第二章 标题"_qs},
         {u"甲"_qs, u"乙"_qs}},
        {"list items, table cells and comments",
         shapedBook("书", ncxOf(point("第一章", "c1.xhtml")), {},
                    {xhtml({},
                           "<ul><li>甲</li><li>乙</li></ul><!-- a > b --><table><tr><td>丙</td><td>丁</td></tr>"
                           "</table><blockquote>戊</blockquote><section><figure>己</figure></section>")}),
         {u"第一章"_qs},
         {u"甲|乙|丙|丁|戊|己"_qs}},
        {"a heading unlike the table's label",
         shapedBook("书", ncxOf(point("第一章 风起", "c1.xhtml")), {},
                    {xhtml({}, "<h1 class=\"t\">第一章<br/>风&nbsp;起</h1><p>甲</p>")}),
         {u"第一章 风起"_qs},
         {u"甲"_qs}},
        {"two entries on one document, a volume without text",
         shapedBook(
             "书",
             ncxOf(point("第一卷", "c1.xhtml",
                         point("第一章", "c2.xhtml") + point("又一章", "c2.xhtml") + point("第二章", "c3.xhtml#s"))),
             {}, {xhtml({}, "<h1>第一卷</h1>"), plain1, xhtml({}, "<h2 id=\"s\">第二章</h2><p>乙</p>")}),
         {u"又一章"_qs, u"第二章"_qs},
         {u"第一章|甲"_qs, u"乙"_qs}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        LocalBook book;
        // Each row writes over the same file. A book that fails to open ends the test here, as the
        // comparisons would have nothing to look at.
        ASSERT_NO_THROW(book = LocalBooks::parseEpub(write(QStringLiteral("shape.epub"), row.book)));
        EXPECT_EQ(names(book), row.chapters);
        QStringList paragraphs;  // each body's paragraphs as they are stored
        // Compares paragraphs rather than raw bodies, so the number of line feeds between two of
        // them does not matter. The bar makes the borders visible: 甲|乙 is two paragraphs.
        for (const QString& body : book.bodies) paragraphs << LocalBooks::paragraphsOf(body).join(u'|');
        EXPECT_EQ(paragraphs, row.bodies);
    }
}

// Books that two real tools wrote from one short text: every chapter opens with its text, lists and tables
// read a line to an item or cell, and no heading is repeated.
TEST_F(LocalBookFiles, BooksOfRealToolsReadAsWritten) {
    // In the pandoc book 第二章 is missing from the list because its text is all in 第一节, so the names
    // go from 第一章 to 第一节 to 第三章. The non-breaking space in the other book stays a U+00A0 inside
    // the body.
    const struct {
        const char* file;
        QStringList chapters;
        QStringList bodies;
    } cases[] = {
        // A title page before the first chapter goes with it; a chapter whose text is all in its section is
        // no chapter of its own.
        {"pandoc.epub",
         {u"第一章 风起"_qs, u"第一节 夜"_qs, u"第三章 星"_qs},
         {u"风与月 & 星|某人|他说：“你好”——然后走了…… © 2024|第一项|第二项|名|值|甲|乙"_qs,
          u"夜色如水1。|一个脚注。↩︎"_qs, u"最后一段。"_qs}},
        // Its table page stands in the spine.
        {"npm-generator.epub",
         {u"第一章 风起"_qs, u"第二章 月落"_qs, u"第三章 星"_qs},
         {u"“你好”—他说…\u00A0©|甲项|乙项"_qs, u"月落|夜色如水。|丙|丁"_qs, u"最后一段。"_qs}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        // These books are read from where they lie, not written by the test. KORVI_TOOL_BOOKS has
        // to be defined as a string literal, because it is joined to the "/" at compile time.
        const LocalBook book =
            LocalBooks::parseEpub(QStringLiteral(KORVI_TOOL_BOOKS "/") + QString::fromLatin1(row.file));
        QStringList paragraphs;
        for (const QString& body : book.bodies) paragraphs << LocalBooks::paragraphsOf(body).join(u'|');
        EXPECT_EQ(names(book), row.chapters);
        EXPECT_EQ(paragraphs, row.bodies);
    }
}

// A picture that 200 chapters show is kept once, beside them, and stored once; a picture of 65 MB, more
// than any entry may unpack to, costs itself, not the book.
TEST_F(LocalBookFiles, EachPictureIsKeptOnceAndOneTooLargeCostsOnlyItself) {
    QByteArray points, manifest, spine;
    std::vector<std::pair<std::string, QByteArray>> documents;
    // All 200 documents show both pictures, so a copy for each use would give 200 entries in
    // book.pictures instead of one.
    for (int c = 1; c <= 200; ++c) {
        const QByteArray name = "c" + QByteArray::number(c) + ".xhtml";
        points += point(("第" + QByteArray::number(c) + "章").constData(), name.constData());
        manifest +=
            "<item id=\"d" + QByteArray::number(c) + "\" href=\"" + name + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"d" + QByteArray::number(c) + "\"/>";
        documents.emplace_back(
            "OEBPS/" + name.toStdString(),
            xhtml({}, "<p>正文" + QByteArray::number(c) + "</p><img src=\"p.png\"/><img src=\"huge.png\"/>"));
    }
    // The manifest names neither picture. They have to be found by resolving src against the
    // folder of the document that shows them.
    const QByteArray opf =
        R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0"><manifest>)"
        R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)" +
        manifest + R"(</manifest><spine toc="ncx">)" + spine + "</spine></package>";
    // 65 << 20 is 68,157,440 bytes, and the entry really has that many, unlike the false size in
    // the test of damaged files. It stands first in the archive, so refusing it must not keep the
    // entries behind it from being read.
    std::vector<std::pair<const char*, QByteArray>> entries{{"OEBPS/huge.png", QByteArray(65 << 20, '\0')},
                                                            {"META-INF/container.xml", SampleEpub::container},
                                                            {"OEBPS/content.opf", opf},
                                                            {"OEBPS/toc.ncx", ncxOf(points)},
                                                            {"OEBPS/p.png", pngBytes({40, 60})}};
    // The names are borrowed from documents, which is complete by now and outlives the call to
    // zipOf().
    for (const auto& [name, bytes] : documents) entries.emplace_back(name.c_str(), bytes);
    const QString path = write(QStringLiteral("图.epub"), SampleEpub::zipOf(entries));

    const LocalBook book = LocalBooks::parseEpub(path);
    // The last chapter is read by index below, so a wrong count ends the test here.
    ASSERT_EQ(book.bodies.size(), 200u);
    ASSERT_EQ(book.pictures.size(), 1u);
    // The address needs only the path and the index, so it is known before anything is stored.
    const QString shown = u"<img src=\""_qs + CacheDataItemManage::localPictureAddress(path, 0) + u"\">"_qs;
    // The chapter at index 199 is the document c200.xhtml. Each picture is a paragraph of its own,
    // and the one that was too large leaves an empty data address in its place.
    EXPECT_EQ(LocalBooks::paragraphsOf(book.bodies.at(199)),
              (QStringList{u"正文200"_qs, shown, u"<img src=\"data:image/png;base64,\">"_qs}));

    runTask(DataBaseUtils::init());
    runTask(LocalBooks::store(book));
    // A picture is a row of the same kind as a chapter, under the same book and path. Its index
    // comes from localPictureIndex(), since the plain index 0 belongs to the first chapter.
    const auto stored = CacheDataItemManage::getSync(
        CacheDataItem::idOf(CacheDataItemManage::localBook, path, CacheDataItemManage::localPictureIndex(0)));
    ASSERT_TRUE(stored);
    // The content has the form of a chapter with one paragraph: a JSON array around a single
    // string.
    EXPECT_EQ(stored->content, u"[\""_qs + book.pictures.front() + u"\"]"_qs);
    // The address in the bodies was made while parsing, before the row existed. It leads to the
    // picture only if the number in it is the record id of the stored row, for example localbook:
    // followed by that id.
    EXPECT_EQ(CacheDataItemManage::localPictureAddress(path, 0),
              u"localbook:"_qs + QString::number(stored->recordId()));
    DataBaseUtils::setDatabase(nullptr);
}
