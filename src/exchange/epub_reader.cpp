#include "exchange/epub_reader.h"

#include <zip.h>
#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>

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

// The attribute of the reader's current element by local name, whatever its prefix.
QString attribute(const QXmlStreamReader& xml, QStringView name) {
    for (const QXmlStreamAttribute& entry : xml.attributes())
        if (entry.name() == name) return entry.value().toString();
    return {};
}

struct Entry {
    QString title;
    QString target;  // entry name of the document
    std::vector<Entry> children;
};

// EPUB 2: navMap > navPoint (navLabel > text, content@src), nested.
std::vector<Entry> readNcx(const QByteArray& bytes, const QString& path) {
    QXmlStreamReader xml(bytes);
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
                open.back()->title += xml.readElementText().trimmed();
            } else if (xml.name() == u"content" && !open.empty()) {
                open.back()->target = resolve(path, attribute(xml, u"src"));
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
    if (xml.hasError() && top.empty()) throw EpubError("EPUB目录无法读取");
    return top;
}

// EPUB 3: the <nav epub:type="toc"> of the navigation document, its <ol> of <li><a href>, nested.
std::vector<Entry> readNav(const QByteArray& bytes, const QString& path) {
    QXmlStreamReader xml(bytes);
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
                if (xml.name() == u"a") entry.target = resolve(path, attribute(xml, u"href"));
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
    if (xml.hasError() && top.empty()) throw EpubError("EPUB目录无法读取");
    return top;
}

}  // namespace

std::vector<EpubChapter> tableOfContents(const QByteArray& bytes) {
    const Archive archive(bytes);
    const auto container = archive.read(QStringLiteral("META-INF/container.xml"));
    if (!container) throw EpubError("EPUB缺少META-INF/container.xml");
    QString packagePath;
    for (QXmlStreamReader xml(*container); !xml.atEnd() && packagePath.isEmpty();)
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"rootfile")
            packagePath = attribute(xml, u"full-path");
    const auto package = packagePath.isEmpty() ? std::nullopt : archive.read(packagePath);
    if (!package) throw EpubError("EPUB缺少内容描述文件");

    // The manifest, and which of its items is the navigation document or the NCX.
    std::map<QString, QString> hrefById;
    QString navPath, ncxPath, tocId;
    for (QXmlStreamReader xml(*package); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"item") {
            const QString href = resolve(packagePath, attribute(xml, u"href"));
            hrefById[attribute(xml, u"id")] = href;
            if (attribute(xml, u"properties").split(u' ').contains(u"nav"_qs)) navPath = href;
            if (attribute(xml, u"media-type") == u"application/x-dtbncx+xml") ncxPath = href;
        } else if (xml.name() == u"spine") {
            tocId = attribute(xml, u"toc");
        }
    }
    if (!tocId.isEmpty() && hrefById.count(tocId)) ncxPath = hrefById[tocId];

    std::vector<Entry> entries;
    if (!navPath.isEmpty())
        if (const auto nav = archive.read(navPath)) entries = readNav(*nav, navPath);
    if (entries.empty() && !ncxPath.isEmpty())
        if (const auto ncx = archive.read(ncxPath)) entries = readNcx(*ncx, ncxPath);

    std::map<QString, QString> documents;  // each document read once, however many entries point into it
    const std::function<std::vector<EpubChapter>(const std::vector<Entry>&)> convert =
        [&](const std::vector<Entry>& list) {
            std::vector<EpubChapter> out;
            for (const Entry& entry : list) {
                EpubChapter chapter;
                chapter.title = entry.title;
                if (!entry.target.isEmpty()) {
                    auto found = documents.find(entry.target);
                    if (found == documents.end()) {
                        const auto document = archive.read(entry.target);
                        found =
                            documents.emplace(entry.target, document ? QString::fromUtf8(*document) : QString()).first;
                    }
                    chapter.html = found->second;
                }
                chapter.children = convert(entry.children);
                out.push_back(std::move(chapter));
            }
            return out;
        };
    return convert(entries);
}

}  // namespace Epub
