#include "exchange/local_book.h"

#include "api/ecma_regex.h"
#include "api/rule_value.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "exchange/epub_reader.h"
#include "exchange/local_book_decode.h"
#include "platform/freed_memory.h"
#include "utils/background.h"
#include "utils/clock.h"
#include "utils/html_entities.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace LocalBooks {

namespace {

const QString localBook = QStringLiteral("localBook");

ChapterItem chapterNamed(const QString& name, const QString& label) {
    ChapterItem chapter;
    chapter.name = name;
    chapter.url = label;
    return chapter;
}

// The title removed from the start of a body, but only as a whole line of its own.
QString withoutTitleLine(QString body, const QString& title) {
    if (title.isEmpty()) return body;
    for (;;) {
        const QString trimmed = body.trimmed();
        if (!trimmed.startsWith(title)) break;
        const QString after = trimmed.mid(title.size());
        if (!after.isEmpty() && after.front() != u'\n' && after.front() != u'\r') break;
        body = after;
    }
    return body;
}

// A stretch of a chapter document as text: pictures stay as <img> lines, the tags of blocks, list items
// and table cells end lines, comments, scripts and other markup go, and character references are decoded.
QString textOfHtml(QString html) {
    static const QRegularExpression image(QStringLiteral("<img[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression block(
        QStringLiteral("</?(?:div|p|br|hr|h[1-6]|article|section|main|header|footer|aside|nav|address|blockquote|"
                       "pre|center|figure|figcaption|dl|dt|dd|ul|ol|li|table|caption|thead|tbody|tfoot|tr|td|th)"
                       "(?=[\\s/>])[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression hidden(
        QStringLiteral("<!--[\\s\\S]*?(?:-->|$)|<(script|style)\\b[^>]*>[\\s\\S]*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    html.remove(hidden);
    static const QRegularExpression imageGroup(QStringLiteral("(<img[^>]*>)"),
                                               QRegularExpression::CaseInsensitiveOption);
    html.replace(imageGroup, QStringLiteral("\n\\1\n"));
    html.replace(block, QStringLiteral("\n"));
    QString text;
    qsizetype last = 0;
    const auto stretch = [&](QStringView part) {
        if (part.trimmed().isEmpty()) return;
        text += HtmlEntities::decode(part.toString().remove(tag)) + u'\n';
    };
    for (auto it = image.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        stretch(QStringView(html).mid(last, match.capturedStart() - last));
        text += match.captured(0) + u'\n';
        last = match.capturedEnd();
    }
    stretch(QStringView(html).mid(last));
    return text;
}

QString withoutSpace(QStringView text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

// The chapter's heading removed from the start of its text: the first lines that together, white space
// aside, are its title (a heading broken over lines, or with spaces the table's label has not), as often
// as they stand there.
QString withoutHeading(const QString& text, const QString& title) {
    const QString key = withoutSpace(title);
    if (key.isEmpty()) return text;
    qsizetype from = 0;
    for (bool removed = true; removed;) {
        removed = false;
        QString lines;
        for (qsizetype at = from; at < text.size();) {
            qsizetype end = text.indexOf(u'\n', at);
            if (end < 0) end = text.size();
            lines += withoutSpace(QStringView(text).mid(at, end - at));
            at = end + 1;
            if (lines.compare(key, Qt::CaseInsensitive) == 0) {
                from = std::min(at, text.size());
                removed = true;
                break;
            }
            if (!key.startsWith(lines, Qt::CaseInsensitive)) break;
        }
    }
    return text.mid(from);
}

// What a document shows: the inside of its <body>, or without one, all but its <head>.
QString bodyOf(const QString& html) {
    static const QRegularExpression open(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression head(QStringLiteral("<head[^>]*>[\\s\\S]*?</head>"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto start = open.match(html); start.hasMatch()) {
        const qsizetype end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
        const qsizetype from = start.capturedEnd();
        return html.mid(from, end >= from ? end - from : -1);
    }
    return QString(html).remove(head);
}

// Where each anchor of `body` starts: the element that carries it as its id, or an <a> as its name. The
// first element of an anchor counts; the body is read once, however many anchors the table cuts at.
std::map<QString, qsizetype> anchorsIn(const QString& body) {
    static const QRegularExpression attribute(QStringLiteral(R"re(\s(?:id|name)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    std::map<QString, qsizetype> anchors;
    for (auto it = attribute.globalMatch(body); it.hasNext();) {
        const auto match = it.next();
        const qsizetype open = body.lastIndexOf(u'<', match.capturedStart());
        if (open < 0 || body.lastIndexOf(u'>', match.capturedStart()) > open) continue;  // not inside a tag
        anchors.emplace(match.captured(1) + match.captured(2), open);
    }
    return anchors;
}

struct EpubPart {
    QString title;
    QString document;
    QString fragment;
    QString text;
    QString lead;  // what comes before the first entry's place (a title page), kept with the first entry
};

// The entries with a title and a document of the book, depth first; an entry without either is left out,
// its sub-entries are not.
void flatten(const std::vector<EpubEntry>& entries, const std::set<QString>& documents, std::vector<EpubPart>& out) {
    for (const EpubEntry& entry : entries) {
        if (!entry.title.isEmpty() && documents.count(entry.document))
            out.push_back({entry.title, entry.document, entry.fragment, {}, {}});
        flatten(entry.children, documents, out);
    }
}

// The chapters of a book, each document read once in reading order and cut at the anchors of the entries
// that point into it: an entry's text runs from its anchor to the next one, or to the document's end. What
// comes before a document's first anchor, or a whole document no entry points at, goes with the entry
// before it, and before the first entry's place with the first entry. So no text is repeated or lost.
std::vector<EpubPart> partsOf(const EpubBook& book) {
    std::set<QString> names;
    for (const EpubDocument& document : book.documents) names.insert(document.name);
    std::vector<EpubPart> parts;
    flatten(book.contents, names, parts);
    if (parts.empty()) return parts;
    QString* sink = &parts.front().lead;
    std::map<QString, std::vector<size_t>> partsByDocument;
    for (size_t k = 0; k < parts.size(); ++k) partsByDocument[parts[k].document].push_back(k);
    for (const EpubDocument& document : book.documents) {
        const QString body = bodyOf(document.html);
        std::vector<std::pair<qsizetype, size_t>> cuts;  // position, part
        const auto mine = partsByDocument.find(document.name);
        if (mine != partsByDocument.end()) {
            const auto anchors = anchorsIn(body);
            for (const size_t k : mine->second) {
                const auto found = parts[k].fragment.isEmpty() ? anchors.end() : anchors.find(parts[k].fragment);
                cuts.emplace_back(found == anchors.end() ? 0 : found->second, k);
            }
        }
        std::sort(cuts.begin(), cuts.end());  // by position, then in the order of the table
        qsizetype from = 0;
        for (const auto& [at, part] : cuts) {
            *sink += textOfHtml(body.mid(from, at - from));
            sink = &parts[part].text;
            from = at;
        }
        *sink += textOfHtml(body.mid(from));
    }
    return parts;
}

}  // namespace

SearchItem workOf(const QString& path) {
    SearchItem work = SearchItem::create({.siteName = QStringLiteral("本地书籍"),
                                          .siteId = localBook,
                                          .name = QFileInfo(path).completeBaseName(),
                                          .url = path,
                                          .siteType = 4});
    work.enableUpdate = false;
    return work;
}

namespace {

// The headings of a text, as the heading expression finds them left to right. Every heading holds "第", so
// the expression is only tried where one stands: a book of millions of characters is read in one pass.
std::vector<EcmaRegex::Match> headingsOf(const QString& text) {
    static const EcmaRegex heading(
        QStringLiteral(R"((\s|\n|^)(第)([\u4e00-\u9fa5a-zA-Z0-9]{1,7})[章|节|回|卷][^\n]{1,35}(\n|$))"));
    // The longest heading: a space, "第", seven characters, the marker, 35 characters and a line feed.
    constexpr qsizetype longest = 46;
    std::vector<EcmaRegex::Match> found;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(u'第'); at >= 0; at = text.indexOf(u'第', from)) {
        const qsizetype start = at > 0 ? at - 1 : 0;
        if (start < from || (at > 0 && !RuleValue::isSpace(text[start].unicode()))) {
            from = at + 1;
            continue;
        }
        // A cheap test on the stretch where a heading would lie, then the match in the whole text.
        const auto near = heading.find(QStringView(text).mid(start, longest + 1));
        if (!near || near->start() != 0) {
            from = at + 1;
            continue;
        }
        const auto match = heading.find(text, start);
        if (!match || match->start() != start) {
            from = at + 1;
            continue;
        }
        found.push_back(*match);
        from = match->end();
    }
    return found;
}

}  // namespace

LocalBook parseTextOf(const QString& path, const QString& given) {
    // Line ends of every system read alike, and a byte-order mark is no part of the first heading.
    QString text = given.startsWith(QChar(0xFEFF)) ? given.mid(1) : given;
    if (text.contains(u'\r')) text.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    LocalBook book{workOf(path), {}, {}};
    std::vector<ChapterItem> chapters;
    qsizetype end = 0;
    QString lastTitle;
    int counter = 0;
    bool first = true;
    for (const auto& match : headingsOf(text)) {
        if (first && match.start() > 0)
            chapters.push_back(
                chapterNamed(QStringLiteral("null"), QStringLiteral("local_BOOK_URL_%1.txt").arg(counter++)));
        const QString title = QStringView(text).mid(match.start(), match.end() - match.start()).trimmed().toString();
        if (title == lastTitle) continue;  // a repeated heading stays inside its chapter
        if (!(first && match.start() == 0)) {
            QString body = QStringView(text).mid(end, match.start() - end).trimmed().toString();
            book.bodies.push_back(withoutTitleLine(body, lastTitle).trimmed());
        }
        first = false;
        end = match.end();
        chapters.push_back(chapterNamed(title, QStringLiteral("local_BOOK_URL_%1.txt").arg(counter++)));
        lastTitle = title;
    }
    if (chapters.empty()) {
        // A book without headings is one chapter of the whole text.
        chapters.push_back(chapterNamed(book.work.name.value_or(QString()), QStringLiteral("local_BOOK_URL_0.txt")));
        book.bodies.push_back(text.trimmed());
    } else {
        book.bodies.push_back(end < text.size() ? withoutTitleLine(text.mid(end), lastTitle).trimmed()
                                                : QStringLiteral("全文完"));
    }
    book.work.chaptersCount = std::int64_t(chapters.size());
    book.work.mutableChapters() = std::move(chapters);
    return book;
}

LocalBook parseText(const QString& path) {
    try {
        return parseTextOf(path, AutoDecode::autoReadFile(path));
    } catch (const std::runtime_error& error) {
        throw LocalBookError(error.what());
    }
}

LocalBook parseEpub(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalBookError((u"无法读取文件: "_qs + file.errorString()).toStdString());
    EpubBook epub;
    try {
        epub = Epub::read(file.readAll(), [&path](size_t k) {
            return CacheDataItemManage::localPictureAddress(path, std::int64_t(k));
        });
    } catch (const EpubError& error) {
        throw LocalBookError(error.what());
    }
    LocalBook book{workOf(path), {}, {}};
    std::vector<ChapterItem> chapters;
    QString lead;
    for (const EpubPart& part : partsOf(epub)) {
        // An entry with no text of its own (a volume's heading, a second entry on the same page) is no chapter.
        lead += part.lead;
        QString body = withoutHeading(part.text, part.title).trimmed();
        if (body.isEmpty()) continue;
        if (!lead.trimmed().isEmpty()) body = lead.trimmed() + u'\n' + body;
        lead.clear();
        book.bodies.push_back(std::move(body));
        chapters.push_back(chapterNamed(part.title, QStringLiteral("%1.txt").arg(book.bodies.size())));
    }
    if (chapters.empty()) throw LocalBookError("EPUB中没有找到章节");
    for (EpubPicture& picture : epub.pictures) book.pictures.push_back(std::move(picture.address));
    book.work.chaptersCount = std::int64_t(chapters.size());
    book.work.mutableChapters() = std::move(chapters);
    return book;
}

// A run of white space splits when it is two or more characters long or a line feed, and at the very start
// whatever its length; the run goes with the split, so no paragraph starts with white space.
QStringList paragraphsOf(const QString& body) {
    QStringList paragraphs;
    const auto space = [&](qsizetype i) { return i < body.size() && RuleValue::isSpace(body[i].unicode()); };
    qsizetype paragraph = 0;
    qsizetype i = 0;
    if (space(0)) {
        while (space(i)) ++i;
        paragraphs << QString();
        paragraph = i;
    }
    while (i < body.size()) {
        if (!space(i)) {
            ++i;
            continue;
        }
        qsizetype run = i;
        while (space(run)) ++run;
        if (run - i >= 2 || body[i] == u'\n') {
            paragraphs << body.mid(paragraph, i - paragraph);
            paragraph = run;
        }
        i = run;
    }
    paragraphs << body.mid(paragraph);
    return paragraphs;
}

Task<> store(LocalBook book) {
    Store::Database* database = DataBaseUtils::db();
    if (!database) throw LocalBookError("数据库未打开");
    const QString path = book.work.url.value_or(QString());
    const std::int64_t now = Clock::nowMs();
    std::vector<CacheDataItem> chapters =
        co_await inBackground([bodies = book.bodies, pictures = book.pictures, path, now] {
            std::vector<CacheDataItem> items;
            items.reserve(bodies.size() + pictures.size());
            for (size_t i = 0; i < bodies.size(); ++i) {
                nlohmann::json list = nlohmann::json::array();
                for (const QString& paragraph : paragraphsOf(bodies[i])) list.push_back(paragraph.toStdString());
                items.push_back({localBook, path, now, std::int64_t(i), QString::fromStdString(list.dump())});
            }
            for (size_t k = 0; k < pictures.size(); ++k)
                items.push_back({localBook, path, now, CacheDataItemManage::localPictureIndex(std::int64_t(k)),
                                 QString::fromStdString(nlohmann::json::array({pictures[k].toStdString()}).dump())});
            return items;
        });
    SearchItem work = book.work;
    work.createTime = now;
    co_await database->write(
        [chapters = std::move(chapters), favorite = FavoriteItem{work.copyWith()}, path](Store::WriteTransaction& tx) {
            // An earlier import of the same file leaves none of its chapters behind.
            tx.removeWhere<CacheDataItem>(
                [&](const CacheDataItem& item) { return item.siteId == localBook && item.searchUrl == path; });
            tx.putAll(chapters);
            tx.put(favorite);
        });
    // A large book's texts are let go before the heap gives the room they took back to the system.
    book = LocalBook{};
    co_await inBackground([] { FreedMemory::giveBack(); });
}

}  // namespace LocalBooks
