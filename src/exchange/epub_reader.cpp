#include "exchange/epub_reader.h"

#include "utils/html_entities.h"
#include "utils/text_encoding.h"

#include <zip.h>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace Epub {

namespace {

// No entry of a book unpacks to more than this: a zip bomb stops here.
constexpr zip_uint64_t largestEntry = 64ull * 1024 * 1024;

class Archive {
public:
    explicit Archive(const QByteArray& bytes) : _bytes(bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(_bytes.constData(), zip_uint64_t(_bytes.size()), 0, &error);
        _zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
        if (!_zip) {
            if (source) zip_source_free(source);
            zip_error_fini(&error);
            throw EpubError("不是有效的EPUB文件");
        }
        zip_error_fini(&error);
    }
    ~Archive() { zip_discard(_zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The entry's bytes, or none when the archive has no such entry.
    std::optional<QByteArray> read(const QString& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const QByteArray path = name.toUtf8();
        if (zip_stat(_zip, path.constData(), 0, &stat) != 0) return std::nullopt;
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > largestEntry) throw EpubError("EPUB中的文件过大");
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(_zip, path.constData(), 0), &zip_fclose);
        if (!file) throw EpubError("EPUB文件已损坏");
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        while (got < zip_int64_t(stat.size)) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, stat.size - zip_uint64_t(got));
            if (n <= 0) throw EpubError("EPUB文件已损坏");
            got += n;
        }
        return bytes;
    }

private:
    QByteArray _bytes;
    zip_t* _zip = nullptr;
};

// A document's text by what it says of itself, as an XML or HTML parser reads it: its byte-order mark, the
// zero bytes of UTF-16 around its first "<", its XML declaration or its <meta>; else UTF-8.
QString documentText(const QByteArray& bytes) {
    using TextEncoding::Encoding;
    if (const auto mark = TextEncoding::byteOrderMark(bytes))
        return TextEncoding::decode(QByteArrayView(bytes).sliced(mark->length), mark->encoding);
    if (bytes.startsWith(QByteArrayView("<\0", 2))) return TextEncoding::decode(bytes, Encoding::Utf16Le);
    if (bytes.startsWith(QByteArrayView("\0<", 2))) return TextEncoding::decode(bytes, Encoding::Utf16Be);
    return TextEncoding::decode(bytes, TextEncoding::declaredIn(bytes).value_or(Encoding::Utf8));
}

bool isNameChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' ||
           c == u'_';
}

// XML as the books that readers open write it: HTML's named references (&nbsp;) and bare ampersands
// (<dc:title>A & B</dc:title>) are made well-formed, and the declaration's encoding, already applied, goes.
QString repairedXml(QString text) {
    if (text.startsWith(u"<?xml")) {
        const qsizetype end = text.indexOf(u"?>");
        if (end > 0) text.remove(0, end + 2);
    }
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (qsizetype amp = text.indexOf(u'&'); amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        qsizetype end = amp + 1;
        if (end < text.size() && text[end] == u'#') ++end;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const bool closed = end < text.size() && text[end] == u';' && end > amp + 1;
        const QStringView name = QStringView(text).mid(amp + 1, end - amp - 1);
        out += QStringView(text).mid(last, amp - last);
        last = amp + 1;
        if (closed && (name.startsWith(u'#') || name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" ||
                       name == u"apos")) {
            out += u'&';
        } else if (const QStringView character =
                       closed ? HtmlEntities::named(QStringView(text).mid(amp + 1, end - amp)) : QStringView();
                   !character.isEmpty()) {
            for (const char32_t code : character.toUcs4()) out += u"&#"_qs + QString::number(code) + u';';
            last = end + 1;
        } else {
            out += u"&amp;"_qs;
        }
    }
    out += QStringView(text).mid(last);
    return out;
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A reference of a document, resolved to an entry name: percent-decoded, without its fragment.
QString resolve(const QString& base, const QString& href) {
    QString target = QUrl::fromPercentEncoding(href.section(u'#', 0, 0).toUtf8());
    if (target.isEmpty()) return {};
    const QString joined = target.startsWith(u'/') ? target.mid(1) : folderOf(base) + target;
    return QDir::cleanPath(joined);
}

QString fragmentOf(const QString& href) {
    const qsizetype hash = href.indexOf(u'#');
    return hash < 0 ? QString() : QUrl::fromPercentEncoding(href.mid(hash + 1).toUtf8());
}

// The attribute of the reader's current element by local name, whatever its prefix.
QString attribute(const QXmlStreamReader& xml, QStringView name) {
    for (const QXmlStreamAttribute& entry : xml.attributes())
        if (entry.name() == name) return entry.value().toString();
    return {};
}

using Entry = EpubEntry;

void point(Entry& entry, const QString& base, const QString& href) {
    entry.document = resolve(base, href);
    entry.fragment = entry.document.isEmpty() ? QString() : fragmentOf(href);
}

// A table as read, and whether it was read to its end without a fault.
struct Table {
    std::vector<Entry> entries;
    bool whole = false;
};

// EPUB 2: navMap > navPoint (navLabel > text, content@src), nested.
Table readNcx(const QByteArray& bytes, const QString& path) {
    QXmlStreamReader xml(repairedXml(documentText(bytes)));
    std::vector<Entry> top;
    std::vector<Entry*> open;
    std::vector<Entry>* level = &top;
    std::vector<std::vector<Entry>*> levels;
    bool inLabel = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"navPoint") {
                level->push_back({});
                open.push_back(&level->back());
                levels.push_back(level);
                level = &open.back()->children;
            } else if (xml.name() == u"navLabel") {
                inLabel = true;
            } else if (xml.name() == u"text" && inLabel && !open.empty()) {
                open.back()->title += xml.readElementText().simplified();
            } else if (xml.name() == u"content" && !open.empty()) {
                point(*open.back(), path, attribute(xml, u"src"));
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"navLabel") inLabel = false;
            if (xml.name() == u"navPoint" && !open.empty()) {
                open.pop_back();
                level = levels.back();
                levels.pop_back();
            }
        }
    }
    return {std::move(top), !xml.hasError()};
}

// EPUB 3: the <nav epub:type="toc"> of the navigation document, its <ol> of <li><a href>, nested.
Table readNav(const QByteArray& bytes, const QString& path) {
    QXmlStreamReader xml(repairedXml(documentText(bytes)));
    std::vector<Entry> top;
    std::vector<Entry>* level = &top;
    std::vector<std::vector<Entry>*> levels;
    int navDepth = 0;  // inside the toc nav
    int depth = 0;
    std::vector<int> liDepths;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"nav" && !navDepth) {
                const QString type = attribute(xml, u"type");
                if (type.isEmpty() || type.split(u' ').contains(u"toc"_qs)) navDepth = depth;
                continue;
            }
            if (!navDepth) continue;
            if (xml.name() == u"li") {
                level->push_back({});
                levels.push_back(level);
                level = &level->back().children;
                liDepths.push_back(depth);
            } else if ((xml.name() == u"a" || xml.name() == u"span") && !levels.empty()) {
                Entry& entry = levels.back()->back();
                if (xml.name() == u"a") point(entry, path, attribute(xml, u"href"));
                --depth;  // readElementText consumes the end tag
                entry.title += xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            }
        } else if (xml.isEndElement()) {
            if (!liDepths.empty() && liDepths.back() == depth && xml.name() == u"li") {
                liDepths.pop_back();
                level = levels.back();
                levels.pop_back();
            }
            if (navDepth == depth && xml.name() == u"nav") {
                if (!top.empty()) break;
                navDepth = 0;
            }
            --depth;
        }
    }
    return {std::move(top), !xml.hasError()};
}

// The name of a document without a table: its first heading, else its <title>, else its file name.
QString titleOf(const QString& html, const QString& name) {
    static const QRegularExpression heading(QStringLiteral(R"(<(h[1-6]|title)\b[^>]*>([\s\S]*?)</\1\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString title;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const QString text = HtmlEntities::decode(match.captured(2).remove(tag)).simplified();
        if (text.isEmpty()) continue;
        if (match.captured(1).startsWith(u'h', Qt::CaseInsensitive)) return text;
        if (title.isEmpty()) title = text;
    }
    return title.isEmpty() ? name.section(u'/', -1).section(u'.', 0, 0) : title;
}

// The pictures of the documents, each file read once and kept once, with a bound on all of them together:
// a book is not unpacked without limit. A tag of a picture that is kept shows it by the address the caller
// gives; one of a picture that is not (missing, too large, past the bound, damaged) shows a placeholder.
class Pictures {
public:
    Pictures(const Archive& archive, const std::map<QString, QString>& mediaTypes, const PictureAddress& address,
             std::vector<EpubPicture>& kept)
        : _archive(archive), _mediaTypes(mediaTypes), _address(address), _kept(kept) {}

    QString inlined(const QString& html, const QString& document) {
        static const QRegularExpression tag(QStringLiteral(R"(<(?:img|image)\b[^>]*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression source(
            QStringLiteral(R"re(\s(?:src|xlink:href|href)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
            QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype last = 0;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            const auto found = source.match(match.captured(0));
            if (!found.hasMatch()) continue;
            const QString href = found.captured(1) + found.captured(2) + found.captured(3);
            if (href.startsWith(u"data:") || href.contains(u"://")) continue;
            out += QStringView(html).mid(last, match.capturedStart() - last);
            out += u"<img src=\""_qs + addressOf(resolve(document, href)) + u"\">"_qs;
            last = match.capturedEnd();
        }
        if (last == 0) return html;
        out += QStringView(html).mid(last);
        return out;
    }

private:
    static constexpr qsizetype budget = qsizetype(128) * 1024 * 1024;

    QString addressOf(const QString& name) {
        static const QString placeholder = QStringLiteral("data:image/png;base64,");
        if (name.isEmpty()) return placeholder;
        if (const auto known = _addresses.find(name); known != _addresses.end()) return known->second;
        QString address = placeholder;
        std::optional<QByteArray> bytes;
        try {
            bytes = _archive.read(name);
        } catch (const EpubError&) {
            bytes.reset();  // a picture too large or damaged costs the picture, not the book
        }
        if (bytes && _spent + bytes->size() <= budget) {
            _spent += bytes->size();
            _kept.push_back(
                {u"data:"_qs + mediaTypeOf(name) + u";base64,"_qs + QString::fromLatin1(bytes->toBase64())});
            address = _address(_kept.size() - 1);
        }
        _addresses.emplace(name, address);
        return address;
    }

    QString mediaTypeOf(const QString& name) const {
        if (const auto found = _mediaTypes.find(name); found != _mediaTypes.end() && !found->second.isEmpty())
            return found->second;
        const QString suffix = name.section(u'.', -1).toLower();
        if (suffix == u"jpg" || suffix == u"jpeg") return u"image/jpeg"_qs;
        if (suffix == u"svg") return u"image/svg+xml"_qs;
        return u"image/"_qs + suffix;
    }

    const Archive& _archive;
    const std::map<QString, QString>& _mediaTypes;
    const PictureAddress& _address;
    std::vector<EpubPicture>& _kept;
    std::map<QString, QString> _addresses;
    qsizetype _spent = 0;
};

// The spine's linear documents, then each document the table points at outside it, placed after the
// document of the entry before it (or first).
std::vector<QString> readingOrder(std::vector<QString> spine, const std::vector<Entry>& contents) {
    std::set<QString> placed(spine.begin(), spine.end());
    qsizetype after = -1;  // position of the document of the entry before
    const std::function<void(const std::vector<Entry>&)> walk = [&](const std::vector<Entry>& list) {
        for (const Entry& entry : list) {
            if (!entry.document.isEmpty()) {
                if (placed.insert(entry.document).second) {
                    spine.insert(spine.begin() + (after + 1), entry.document);
                    after += 1;
                } else {
                    after = std::find(spine.begin(), spine.end(), entry.document) - spine.begin();
                }
            }
            walk(entry.children);
        }
    };
    walk(contents);
    return spine;
}

}  // namespace

EpubBook read(const QByteArray& bytes, const PictureAddress& pictureAddress) {
    const Archive archive(bytes);
    const auto container = archive.read(QStringLiteral("META-INF/container.xml"));
    if (!container) throw EpubError("EPUB缺少META-INF/container.xml");
    QString packagePath;
    for (QXmlStreamReader xml(*container); !xml.atEnd() && packagePath.isEmpty();)
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"rootfile")
            packagePath = attribute(xml, u"full-path");
    const auto package = packagePath.isEmpty() ? std::nullopt : archive.read(packagePath);
    if (!package) throw EpubError("EPUB缺少内容描述文件");

    // The manifest, which of its items is the navigation document or the NCX, and the spine.
    std::map<QString, QString> hrefById;
    std::map<QString, QString> mediaTypes;  // by entry name
    std::vector<QString> spineIds;
    QString navPath, ncxPath, tocId;
    for (QXmlStreamReader xml(repairedXml(documentText(*package))); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"item") {
            const QString href = resolve(packagePath, attribute(xml, u"href"));
            hrefById[attribute(xml, u"id")] = href;
            mediaTypes[href] = attribute(xml, u"media-type");
            if (attribute(xml, u"properties").split(u' ').contains(u"nav"_qs)) navPath = href;
            if (attribute(xml, u"media-type") == u"application/x-dtbncx+xml") ncxPath = href;
        } else if (xml.name() == u"spine") {
            tocId = attribute(xml, u"toc");
        } else if (xml.name() == u"itemref" && attribute(xml, u"linear") != u"no") {
            spineIds.push_back(attribute(xml, u"idref"));
        }
    }
    if (!tocId.isEmpty() && hrefById.count(tocId)) ncxPath = hrefById[tocId];

    // The navigation document read whole, else the NCX, else what either held before a fault.
    EpubBook book;
    Table nav, ncx;
    if (!navPath.isEmpty())
        if (const auto bytes = archive.read(navPath)) nav = readNav(*bytes, navPath);
    if (!(nav.whole && !nav.entries.empty()) && !ncxPath.isEmpty())
        if (const auto bytes = archive.read(ncxPath)) ncx = readNcx(*bytes, ncxPath);
    if (nav.whole && !nav.entries.empty())
        book.contents = std::move(nav.entries);
    else if (ncx.whole && !ncx.entries.empty())
        book.contents = std::move(ncx.entries);
    else
        book.contents = std::move(nav.entries.empty() ? ncx.entries : nav.entries);

    std::vector<QString> spine;
    for (const QString& id : spineIds)
        if (const auto found = hrefById.find(id); found != hrefById.end() && !found->second.isEmpty())
            if (std::find(spine.begin(), spine.end(), found->second) == spine.end()) spine.push_back(found->second);

    // The navigation document in the spine is the table itself: no chapter's text, unless an entry names it.
    const std::function<bool(const std::vector<Entry>&)> named = [&](const std::vector<Entry>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Entry& entry) { return entry.document == navPath || named(entry.children); });
    };
    if (!navPath.isEmpty() && !book.contents.empty() && !named(book.contents)) std::erase(spine, navPath);

    Pictures pictures(archive, mediaTypes, pictureAddress, book.pictures);
    for (const QString& name : readingOrder(std::move(spine), book.contents))
        if (const auto document = archive.read(name))
            book.documents.push_back({name, pictures.inlined(documentText(*document), name)});
    // A book whose table is missing or unreadable reads by its spine, a chapter to a document.
    if (book.contents.empty())
        for (const EpubDocument& document : book.documents)
            book.contents.push_back({titleOf(document.html, document.name), document.name, {}, {}});
    return book;
}

}  // namespace Epub
