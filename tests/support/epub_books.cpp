/*
 * Builds small EPUB books in memory, each returned as the bytes of a finished zip. Each book
 * function writes its package file and table of contents as literal XML, wraps page bodies in
 * XHTML, and hands the named entries to zipOf. The same container entry serves every book, so the
 * package file has to sit at OEBPS/content.opf. Links inside a book are relative to the file that
 * holds them, so renaming an entry means changing the links that lead to it.
 */
#include "support/epub_books.h"

#include "support/pictures.h"

#include <zip.h>
#include <vector>

namespace SampleEpub {

// Writes the entries in the order given into a growing memory buffer, then reads that buffer back
// from its start.
QByteArray zipOf(const std::vector<std::pair<const char*, QByteArray>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the buffer and drops it in zip_close. This extra one
    // keeps the buffer alive for reading afterwards, and zip_source_free gives it back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    std::vector<QByteArray> kept;
    for (const auto& [name, bytes] : entries) {
        // libzip does not copy these bytes and reads them only in zip_close, so they must live
        // until then. Growth of the vector moves the QByteArray objects but not the data they
        // point to.
        kept.push_back(bytes);
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    zip_source_open(buffer);
    // The position at the end is the archive's size; the second seek goes back so that the read
    // starts at byte 0.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray out(qsizetype(size), '\0');
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

const QByteArray container =
    R"(<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0">)"
    R"(<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)";

// The title appears both in the head and as the h1. Both arguments go in as markup without
// escaping, so an ampersand must be passed as &amp;.
QByteArray chapter(const char* title, const char* body) {
    return QByteArray(
               R"(<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>)") +
           title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

// The spine lists only c1, while the table of contents leads to c1 through c4.
QByteArray epub2() {
    const QByteArray opf =
        R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0"><manifest>)"
        R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"
        R"(<item id="c1" href="Text/c1.xhtml" media-type="application/xhtml+xml"/></manifest><spine toc="ncx"><itemref idref="c1"/></spine></package>)";
    // Entries a, b and c nest three deep and d stands beside a, giving depths 0, 1, 2, 0. The link
    // of b carries a fragment, which has to be cut off before the rest matches a zip entry.
    const QByteArray ncx =
        R"(<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><navMap>)"
        R"(<navPoint id="a"><navLabel><text>第一卷</text></navLabel><content src="Text/c1.xhtml"/>)"
        R"(<navPoint id="b"><navLabel><text>第一章</text></navLabel><content src="Text/c2.xhtml#top"/>)"
        R"(<navPoint id="c"><navLabel><text>第一节</text></navLabel><content src="Text/c3.xhtml"/></navPoint></navPoint></navPoint>)"
        R"(<navPoint id="d"><navLabel><text>第二章</text></navLabel><content src="Text/c4.xhtml"/></navPoint></navMap></ncx>)";
    return zipOf({{"mimetype", "application/epub+zip"},
                  {"META-INF/container.xml", container},
                  {"OEBPS/content.opf", opf},
                  {"OEBPS/toc.ncx", ncx},
                  {"OEBPS/Text/c1.xhtml", chapter("第一卷", "<p>卷首语&amp;序</p>")},
                  {"OEBPS/Text/c2.xhtml", chapter("第一章", "<p>甲段</p><div>乙<span>段</span></div>")},
                  {"OEBPS/Text/c3.xhtml", chapter("第一节", "<p>丙段</p><img src=\"../Images/1.png\"/>")},
                  {"OEBPS/Text/c4.xhtml", chapter("第二章", "<p>丁段</p>")}});
}

// The spine is empty here, so the chapters are found through the nav document alone.
QByteArray epub3() {
    const QByteArray opf =
        R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><manifest>)"
        R"(<item id="nav" href="nav/toc.xhtml" properties="nav" media-type="application/xhtml+xml"/></manifest><spine/></package>)";
    // The landmarks list comes first, so the contents must be picked by epub:type and not by
    // position. Links resolve from OEBPS/nav/, and %E7%AC%AC1.xhtml decodes to 第1.xhtml, the name
    // of the zip entry. 第一部 is a span with no link, a heading over two chapters, and the first
    // chapter's title runs on into an em element.
    const QByteArray nav =
        R"(<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body>)"
        R"(<nav epub:type="landmarks"><ol><li><a href="../text/%E7%AC%AC1.xhtml">封面</a></li></ol></nav>)"
        R"(<nav epub:type="toc"><ol><li><span>第一部</span><ol>)"
        R"(<li><a href="../text/%E7%AC%AC1.xhtml">第一章 <em>风起</em></a></li>)"
        R"(<li><a href="../text/two.xhtml#s">第二章</a></li></ol></li></ol></nav></body></html>)";
    return zipOf({{"mimetype", "application/epub+zip"},
                  {"META-INF/container.xml", container},
                  {"OEBPS/content.opf", opf},
                  {"OEBPS/nav/toc.xhtml", nav},
                  {"OEBPS/text/第1.xhtml", chapter("第一章 风起", "<p>一</p>")},
                  {"OEBPS/text/two.xhtml", chapter("第二章", "<p>二</p>")}});
}

// Here files and chapters do not match one to one: part1 holds three chapters, while cover,
// interlude and notes are in the spine but not in the table of contents. The notes are also marked
// linear="no", outside the main reading order.
QByteArray publisherEpub() {
    const QByteArray opf =
        R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0"><manifest>)"
        R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"
        R"(<item id="cover" href="Text/cover.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="p1" href="Text/part1.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="mid" href="Text/interlude.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="p2" href="Text/part2.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="notes" href="Text/notes.xhtml" media-type="application/xhtml+xml"/>)"
        R"(<item id="pic" href="Images/pic.png" media-type="image/png"/></manifest>)"
        R"(<spine toc="ncx"><itemref idref="cover"/><itemref idref="p1"/><itemref idref="mid"/>)"
        R"(<itemref idref="p2"/><itemref idref="notes" linear="no"/></spine></package>)";
    // Entry a points to the whole of part1, and b, c and d to anchors inside it, so the text of a
    // chapter ends where the next anchor begins: ch1 covers 甲一 and 甲二, ch2 covers 乙一.
    const QByteArray ncx =
        R"(<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><navMap>)"
        R"(<navPoint id="a"><navLabel><text>第一部</text></navLabel><content src="Text/part1.xhtml"/>)"
        R"(<navPoint id="b"><navLabel><text>第一章</text></navLabel><content src="Text/part1.xhtml#ch1"/></navPoint>)"
        R"(<navPoint id="c"><navLabel><text>第二章</text></navLabel><content src="Text/part1.xhtml#ch2"/></navPoint>)"
        R"(<navPoint id="d"><navLabel><text>第三章</text></navLabel><content src="Text/part1.xhtml#ch3"/></navPoint>)"
        R"(</navPoint><navPoint id="e"><navLabel><text>第四章</text></navLabel><content src="Text/part2.xhtml"/>)"
        R"(</navPoint></navMap></ncx>)";
    // Every page has the same title, so a chapter's name has to come from the contents or the
    // body. The xlink prefix is declared for the cover's svg image.
    const auto page = [](const QByteArray& body) {
        return R"(<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" )"
               R"(xmlns:xlink="http://www.w3.org/1999/xlink"><head><title>书名</title></head><body>)" +
               body + "</body></html>";
    };
    // The three anchors are written differently: ch1 in double quotes, ch2 in single quotes, and
    // ch3 on an empty a element inside a paragraph, not on a heading. The picture is reached
    // through xlink:href on the cover and through src in part2.
    return zipOf(
        {{"mimetype", "application/epub+zip"},
         {"META-INF/container.xml", container},
         {"OEBPS/content.opf", opf},
         {"OEBPS/toc.ncx", ncx},
         {"OEBPS/Images/pic.png", pngBytes(QSize(40, 60), Qt::darkCyan)},
         {"OEBPS/Text/cover.xhtml",
          page(R"(<svg><image width="40" height="60" xlink:href="../Images/pic.png"/></svg><p>封面题字</p>)")},
         {"OEBPS/Text/part1.xhtml",
          page(R"(<h1>第一部</h1><p>部首语</p><h2 id="ch1">第一章</h2><p>甲一</p><p>甲二</p>)"
               R"(<h2 id='ch2'>第二章</h2><p>乙一</p><p><a id="ch3"/>第三章</p><p>丙一</p>)")},
         {"OEBPS/Text/interlude.xhtml", page("<p>插曲一段</p>")},
         {"OEBPS/Text/part2.xhtml", page(R"(<h2>第四章</h2><p>丁一</p><img alt="一  图" src="../Images/pic.png"/>)")},
         {"OEBPS/Text/notes.xhtml", page("<p>注释</p>")}});
}

}  // namespace SampleEpub
