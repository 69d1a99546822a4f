/*
 * Runs a small web site on the local machine that serves novels, comics, audio, video and a feed,
 * plus the rules that describe it. The constructor registers the routes, start() binds a port and
 * lets httplib listen on a thread of its own, and stop() ends both. A request first meets the
 * pre-routing handler, which may delay it or answer 503, then its route, which mostly builds HTML
 * or JSON from the constant Sample library, and last the post-routing handler, which may damage
 * the answer after setHostile(). Rules and feed links carry the bound port, so they are usable
 * only after start().
 */
#include "sample_site.h"

#include "library.h"
#include "pictures.h"
#include "utils/stable_sort.h"

#include <httplib.h>
#include <iconv.h>
#include <QFile>
#include <QUrlQuery>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#ifndef KORVI_SAMPLE_MEDIA
#define KORVI_SAMPLE_MEDIA ""
#endif

// Its presence in SampleSite::_thread marks a started server; stop() tests for it and joins the
// thread before letting it go.
struct SiteThread {
    std::thread thread;
};

// The server answers on several threads; they draw from one generator in turn.
struct Hostility {
    enum class Fault { none, delay, cut, truncate, wrongBytes };
    explicit Hostility(unsigned seed) : random(seed) {}
    // One roll from 0 to 99 is compared with rising limits, which makes the shares 25% delay, 10%
    // cut, 7% truncate, 8% wrongBytes and 50% none. A roll of 34 is cut, 35 is truncate. The seed
    // fixes the order of the numbers, but with requests in parallel the threads' timing decides
    // who gets which.
    Fault draw() {
        const std::lock_guard lock(mutex);
        const int roll = std::uniform_int_distribution(0, 99)(random);
        return roll < 25   ? Fault::delay
               : roll < 35 ? Fault::cut
               : roll < 42 ? Fault::truncate
               : roll < 50 ? Fault::wrongBytes
                           : Fault::none;
    }
    // Gives 0 to bound - 1, and 0 for a bound of 0, so an empty body is no special case. Like
    // draw() it takes the mutex, which isn't recursive, so neither may call the other.
    int below(int bound) {
        const std::lock_guard lock(mutex);
        return std::uniform_int_distribution(0, std::max(0, bound - 1))(random);
    }
    std::mutex mutex;
    std::mt19937 random;
};

namespace {

using httplib::Request;
using httplib::Response;
using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) { return text.toStdString(); }

void json(Response& response, const Json& value) {
    response.set_content(value.dump(), "application/json; charset=utf-8");
}

// Text for HTML: site texts never carry markup of their own.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Falls back when the parameter is absent, is no number or doesn't fit an int, since std::stoi
// throws for the last two. It reads leading digits only, so "12abc" gives 12.
int intParam(const Request& request, const char* name, int fallback) {
    if (!request.has_param(name)) return fallback;
    try {
        return std::stoi(request.get_param_value(name));
    } catch (const std::exception&) {
        return fallback;
    }
}

QString textParam(const Request& request, const char* name) {
    return request.has_param(name) ? QString::fromStdString(request.get_param_value(name)) : QString();
}

// Turns UTF-8 into GBK. iconv moves outPtr forward and lowers outLeft as it writes, so the
// difference from the buffer's size is the length of the result: one Chinese character of 3 bytes
// gets a buffer of 22, leaves 20 and yields 2 bytes.
std::string gbk(const std::string& text) {
    iconv_t convert = iconv_open("GBK", "UTF-8");
    std::string out(text.size() * 2 + 16, '\0');
    // iconv wants a char** for its input although it only reads the text.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(convert, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(convert);
    out.resize(out.size() - outLeft);
    return out;
}

// Wraps a body in the frame that the site's pages share. The title is escaped here, but the body
// goes in as markup, so text must be escaped before it is put there. charset only fills the meta
// tag; the caller has to encode the bytes to match. One arg() call fills all three places in a
// single pass, so a %1 inside title or body isn't taken for a placeholder.
QString page(const QString& title, const QString& body, const QString& charset = QStringLiteral("utf-8")) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"%1\"><title>%2</title></head><body>"
               "<header><a href=\"/\">示例书屋</a></header>%3<footer>示例书屋 · 仅供测试</footer></body></html>")
        .arg(charset, escaped(title), body);
}

void html(Response& response, const QString& text) { response.set_content(utf8(text), "text/html; charset=utf-8"); }

// Returns null for an unknown id, which the routes turn into 404. The pointer stays good, since
// the library is static and constant.
const Sample::Book* findBook(int id) {
    for (const auto& book : Sample::library().books)
        if (book.id == id) return &book;
    return nullptr;
}

// Renders one page of the list, counted from 1. nextBase has to end in ? or &, because page=N is
// appended to it directly.
QString bookList(const std::vector<const Sample::Book*>& books, int page, int pageSize, const QString& nextBase) {
    QString items;
    const int first = (page - 1) * pageSize;
    for (int i = first; i < std::min<int>(int(books.size()), first + pageSize); ++i) {
        const Sample::Book& book = *books[size_t(i)];
        items +=
            QStringLiteral(
                "<div class=\"book\"><a class=\"title\" href=\"/novel/book/%1\">%2</a>"
                "<p class=\"author\">%3</p><img class=\"cover\" src=\"/img/cover/novel-%1.png\">"
                "<p class=\"intro\">%4</p><span class=\"tags\">%5</span>"
                "<span class=\"latest\">%6</span></div>")
                .arg(book.id)
                .arg(escaped(book.title), escaped(book.author), escaped(book.intro),
                     escaped(book.tags.join(QLatin1Char(','))), escaped(Sample::chapterTitle(book.id, book.chapters)));
    }
    QString next;
    // The link appears only when something is left: 36 books at 12 a page have it on pages 1 and
    // 2, while on page 3 24 + 12 isn't below 36. A reader that follows the links therefore stops
    // by itself.
    if (first + pageSize < int(books.size()))
        next = QStringLiteral("<a class=\"next\" href=\"%1page=%2\">下一页</a>").arg(nextBase).arg(page + 1);
    return QStringLiteral("<div class=\"book-list\">%1</div>%2").arg(items, next);
}

}  // namespace

SampleSite::SampleSite() : _server(std::make_unique<httplib::Server>()) { addRoutes(); }

// The handlers hold this and the thread uses _server, so the thread has to be joined before the
// members go; destroying a joinable std::thread would also end the program.
SampleSite::~SampleSite() { stop(); }

// Each call starts a new generator from the seed. While _hostile is null, answers go out as the
// routes made them.
void SampleSite::setHostile(unsigned seed) { _hostile = std::make_unique<Hostility>(seed); }

void SampleSite::start(int port) {
    // Port 0 asks for any free port. Both ways report failure as a value that isn't positive, and
    // the exception then comes before _thread is set, so stop() has nothing to do.
    _port = port ? (_server->bind_to_port("127.0.0.1", port) ? port : -1) : _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("sample site: no port");
    _thread = std::make_unique<SiteThread>();
    // The port is already bound here, so url() is right whatever the thread does next. The loop
    // below waits until the server runs, so that callers can send requests as soon as start()
    // returns.
    _thread->thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void SampleSite::stop() {
    if (!_thread) return;
    // This makes listen_after_bind() return; joining first would wait for ever.
    _server->stop();
    _thread->thread.join();
    _thread.reset();
}

// path begins with a slash; an empty one gives the bare host that the rules need.
QString SampleSite::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path);
}

// Each id needs an entry in the map of ruleObject(), or rules() would carry a null for it.
QStringList SampleSite::ruleIds() {
    return {QStringLiteral("sample-novel"), QStringLiteral("sample-novel-api"), QStringLiteral("sample-comic"),
            QStringLiteral("sample-audio"), QStringLiteral("sample-video"),     QStringLiteral("sample-feed")};
}

namespace {
// Loads the rule of one site from the program's Qt resources and overwrites its host with the
// running site's address, as the port may differ from run to run. An unknown id gives a JSON null,
// which rule() tests for; a missing resource or broken JSON throws.
Json ruleObject(const QString& siteId, const QString& host) {
    static const std::map<QString, QString> files{{QStringLiteral("sample-novel"), QStringLiteral("novel")},
                                                  {QStringLiteral("sample-novel-api"), QStringLiteral("novel_api")},
                                                  {QStringLiteral("sample-comic"), QStringLiteral("comic")},
                                                  {QStringLiteral("sample-audio"), QStringLiteral("audio")},
                                                  {QStringLiteral("sample-video"), QStringLiteral("video")},
                                                  {QStringLiteral("sample-feed"), QStringLiteral("feed")}};
    const auto found = files.find(siteId);
    if (found == files.end()) return nullptr;
    QFile file(QStringLiteral(":/sample_site/rules/%1.json").arg(found->second));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("sample site: rule file missing");
    Json rule = Json::parse(file.readAll().toStdString());
    rule["host"] = utf8(host);
    return rule;
}
}  // namespace

QByteArray SampleSite::rules() const {
    Json source = Json::object();
    for (const QString& id : ruleIds()) source[utf8(id)] = ruleObject(id, url(QString()));
    return QByteArray::fromStdString(source.dump());
}

QByteArray SampleSite::rule(const QString& siteId) const {
    const Json rule = ruleObject(siteId, url(QString()));
    return rule.is_null() ? QByteArray() : QByteArray::fromStdString(rule.dump());
}

QString SampleSite::importLink() const {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("src"), url(QStringLiteral("/rules.kvz")));
    return QStringLiteral("korvi://importonline?") + query.toString(QUrl::FullyEncoded);
}

// Handlers run on several threads at once. They share the library and the picture functions
// without a lock because those change nothing; the ones that capture this need the site's address
// or its switches. httplib matches a pattern against the whole path, so /novel/book/3/chapters
// doesn't end up in the route for /novel/book/3.
void SampleSite::addRoutes() {
    httplib::Server& s = *_server;
    // Runs before every route. The delay comes first, so a site that is down answers slowly too
    // when both are set.
    s.set_pre_routing_handler([this](const Request&, Response& response) {
        // Read once into a local, so that the test and the sleep use one value even if it is
        // changed in between.
        if (const int delay = _delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (!_down) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 503;
        response.set_content("down for maintenance", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Works on the finished answer, so a route needs to know nothing of the faults. One draw
    // decides the fault, further draws its extent.
    s.set_post_routing_handler([this](const Request&, Response& response) {
        if (!_hostile) return;
        switch (_hostile->draw()) {
            case Hostility::Fault::none: return;
            case Hostility::Fault::delay:
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + _hostile->below(400)));
                return;
            case Hostility::Fault::truncate:
                // Keeps from none to all but one of the bytes; an empty body stays empty.
                response.body.resize(size_t(_hostile->below(int(response.body.size()))));
                return;
            case Hostility::Fault::wrongBytes:
                // At most eight bytes change: a position may come up twice, and the new value may
                // equal the old. The length stays the same.
                for (int n = 0; n < 8 && !response.body.empty(); ++n)
                    response.body[size_t(_hostile->below(int(response.body.size())))] = char(_hostile->below(256));
                return;
            case Hostility::Fault::cut: {
                // The full length is announced, part is sent, then the connection drops.
                if (response.body.empty()) return;
                // The provider is called after this handler has returned, so it shares ownership
                // of the bytes.
                auto body = std::make_shared<std::string>(std::move(response.body));
                response.body.clear();
                // Always less than the full size, so the announced length is never reached.
                const size_t sent = size_t(_hostile->below(int(body->size())));
                const std::string type = response.get_header_value("Content-Type");
                response.set_content_provider(body->size(), type,
                                              [body, sent](size_t, size_t, httplib::DataSink& sink) {
                                                  if (sent) sink.write(body->data(), sent);
                                                  // Returning false tells httplib that the content
                                                  // failed, and it closes the connection.
                                                  return false;
                                              });
                return;
            }
        }
    });

    s.Get("/rules.kvz", [this](const Request&, Response& response) {
        // The plain form of a rule file: the rule-source object as JSON.
        response.set_content(rules().toStdString(), "application/octet-stream");
    });

    s.Get("/", [](const Request&, Response& response) {
        html(response,
             page(QStringLiteral("示例书屋"),
                  QStringLiteral("<nav><a href=\"/novel/category\">小说</a> <a href=\"/comic/search\">漫画</a> "
                                 "<a href=\"/audio/list\">有声</a> <a href=\"/video/search\">视频</a> "
                                 "<a href=\"/feed/rss.xml\">订阅</a></nav>")));
    });

    // ---- novels: HTML pages ----
    s.Get("/novel/search", [](const Request& request, Response& response) {
        const QString keyword = textParam(request, "q");
        // Title or author may match. An empty keyword finds nothing here, while the comic and
        // video searches then list everything.
        std::vector<const Sample::Book*> found;
        for (const auto& book : Sample::library().books)
            if (!keyword.isEmpty() && (book.title.contains(keyword) || book.author.contains(keyword)))
                found.push_back(&book);
        const QString base =
            QStringLiteral("/novel/search?q=%1&").arg(QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
        html(response, page(QStringLiteral("搜索"), bookList(found, intParam(request, "page", 1), 10, base)));
    });
    s.Get("/novel/category", [](const Request& request, Response& response) {
        const QString genre = textParam(request, "genre");
        const QString sort = textParam(request, "sort");
        std::vector<const Sample::Book*> found;
        for (const auto& book : Sample::library().books)
            if (genre.isEmpty() || genre == QLatin1String("all") || book.genre == genre) found.push_back(&book);
        // Sorting comes before bookList() cuts out the page, so the newest books of the whole
        // genre are on page 1. Other values of sort leave the books in order of id.
        if (sort == QLatin1String("new"))
            stableSort(found, [](auto* a, auto* b) { return a->updatedDay > b->updatedDay; });
        const QString base = QStringLiteral("/novel/category?genre=%1&sort=%2&").arg(genre, sort);
        html(response, page(QStringLiteral("分类"), bookList(found, intParam(request, "page", 1), 12, base)));
    });
    s.Get(R"(/novel/book/(\d+))", [](const Request& request, Response& response) {
        const Sample::Book* book = findBook(std::stoi(request.matches[1]));
        if (!book) return void(response.status = 404);
        html(response,
             page(book->title,
                  QStringLiteral(
                      "<div class=\"detail\"><h1>%1</h1><p class=\"author\">%2</p>"
                      "<img class=\"cover\" src=\"/img/cover/novel-%3.png\"><div class=\"intro\">%4</div>"
                      "<p class=\"tags\">%5</p><a class=\"chapters\" href=\"/novel/book/%3/chapters\">目录</a></div>")
                      .arg(escaped(book->title), escaped(book->author))
                      .arg(book->id)
                      .arg(escaped(book->intro), escaped(book->tags.join(QStringLiteral(" "))))));
    });
    s.Get(R"(/novel/book/(\d+)/chapters)", [](const Request& request, Response& response) {
        const Sample::Book* book = findBook(std::stoi(request.matches[1]));
        if (!book) return void(response.status = 404);
        // Long books page their chapter list, 1,000 to a page.
        const int pageNumber = intParam(request, "page", 1);
        const int perPage = 1000;
        QString items;
        // Page 2 lists chapters 1001 to 2000. Book 1 with its 5000 chapters fills five pages; on
        // the fifth 5 * 1000 isn't below 5000, so no next link follows.
        for (int c = (pageNumber - 1) * perPage + 1; c <= std::min(book->chapters, pageNumber * perPage); ++c)
            items += QStringLiteral("<li><a href=\"/novel/book/%1/%2.html\">%3</a></li>")
                         .arg(book->id)
                         .arg(c)
                         .arg(escaped(Sample::chapterTitle(book->id, c)));
        QString next;
        if (pageNumber * perPage < book->chapters)
            next = QStringLiteral("<a class=\"next\" href=\"/novel/book/%1/chapters?page=%2\">下一页</a>")
                       .arg(book->id)
                       .arg(pageNumber + 1);
        html(response, page(book->title, QStringLiteral("<ul class=\"chapters\">%1</ul>%2").arg(items, next)));
    });
    s.Get(R"(/novel/book/(\d+)/(\d+)\.html)", [](const Request& request, Response& response) {
        const Sample::Book* book = findBook(std::stoi(request.matches[1]));
        const int chapter = std::stoi(request.matches[2]);
        // The null test has to come first, as the last comparison reads the book. Chapters count
        // from 1.
        if (!book || chapter < 1 || chapter > book->chapters) return void(response.status = 404);
        QString body =
            QStringLiteral("<h2>%1</h2><div id=\"content\">").arg(escaped(Sample::chapterTitle(book->id, chapter)));
        // The same call feeds /api/novel/content, so both novel sources give the same text for a
        // chapter.
        for (const QString& paragraph : Sample::chapterParagraphs(book->id, chapter))
            body += QStringLiteral("<p>%1</p>").arg(escaped(paragraph));
        body += QStringLiteral("</div>");
        // The second book's chapters are written in GBK, as older sites are.
        if (book->id == 2) {
            // The header names no charset, so only the meta tag tells a reader that these bytes
            // are GBK. Encoding comes last, after the whole page is put together in Unicode.
            response.set_content(gbk(utf8(page(book->title, body, QStringLiteral("gbk")))), "text/html");
        } else {
            html(response, page(book->title, body));
        }
    });

    // ---- the second novel source: a JSON interface ----
    s.Get("/api/novel/search", [](const Request& request, Response& response) {
        const QString keyword = textParam(request, "keyword");
        Json list = Json::array();
        for (const auto& book : Sample::library().books)
            if (!keyword.isEmpty() && (book.title.contains(keyword) || book.author.contains(keyword)))
                list.push_back({{"id", book.id},
                                {"name", utf8(book.title)},
                                {"author", utf8(book.author)},
                                {"cover", "/img/cover/novel-" + std::to_string(book.id) + ".png"},
                                {"desc", utf8(book.intro)}});
        json(response, {{"code", 0}, {"data", {{"list", list}}}});
    });
    s.Get(R"(/api/novel/book/(\d+))", [](const Request& request, Response& response) {
        const Sample::Book* book = findBook(std::stoi(request.matches[1]));
        if (!book) return void(response.status = 404);
        Json chapters = Json::array();
        // The whole list at once, 5000 entries for book 1. cid and book are the values that
        // /api/novel/content takes as chapter and book.
        for (int c = 1; c <= book->chapters; ++c)
            chapters.push_back({{"title", utf8(Sample::chapterTitle(book->id, c))}, {"cid", c}, {"book", book->id}});
        json(response, {{"code", 0},
                        {"data",
                         {{"name", utf8(book->title)},
                          {"author", utf8(book->author)},
                          {"desc", utf8(book->intro)},
                          {"chapters", chapters}}}});
    });
    s.Get("/api/novel/content", [](const Request& request, Response& response) {
        // Absent parameters become 0, which is no book's id and no chapter, so they end in 404.
        const Sample::Book* book = findBook(intParam(request, "book", 0));
        const int chapter = intParam(request, "chapter", 0);
        if (!book || chapter < 1 || chapter > book->chapters) return void(response.status = 404);
        Json paragraphs = Json::array();
        for (const QString& paragraph : Sample::chapterParagraphs(book->id, chapter))
            paragraphs.push_back(utf8(paragraph));
        json(response, {{"code", 0}, {"data", {{"paragraphs", paragraphs}}}});
    });

    // ---- comics: a table for XPath, pages as pictures, covers enciphered ----
    s.Get("/comic/search", [](const Request& request, Response& response) {
        const QString keyword = textParam(request, "q");
        QString rows;
        for (const auto& comic : Sample::library().comics) {
            if (!keyword.isEmpty() && !comic.title.contains(keyword)) continue;
            rows += QStringLiteral(
                        "<tr><td class=\"name\"><a href=\"/comic/%1\">%2</a></td><td class=\"author\">%3</td>"
                        "<td><img data-src=\"/img/comic-cover/%1.png\"></td></tr>")
                        .arg(comic.id)
                        .arg(escaped(comic.title), escaped(comic.author));
        }
        html(response, page(QStringLiteral("漫画"), QStringLiteral("<table class=\"list\">%1</table>").arg(rows)));
    });
    s.Get(R"(/comic/(\d+))", [](const Request& request, Response& response) {
        const int id = std::stoi(request.matches[1]);
        // Ids run from 1 without gaps in the order of the vector, so id - 1 is the index. The
        // audio, video and article routes rely on this too; a gap in Sample's make() would serve
        // the wrong work.
        if (id < 1 || id > int(Sample::library().comics.size())) return void(response.status = 404);
        const Sample::Comic& comic = Sample::library().comics[size_t(id - 1)];
        QString items;
        for (int c = 1; c <= comic.chapters; ++c)
            items += QStringLiteral("<li><a href=\"/comic/%1/%2\">第%2话</a></li>").arg(id).arg(c);
        html(response,
             page(comic.title, QStringLiteral("<h1>%1</h1><p class=\"author\">%2</p><ol id=\"chapters\">%3</ol>")
                                   .arg(escaped(comic.title), escaped(comic.author), items)));
    });
    s.Get(R"(/comic/(\d+)/(\d+))", [](const Request& request, Response& response) {
        const int id = std::stoi(request.matches[1]);
        const int chapter = std::stoi(request.matches[2]);
        if (id < 1 || id > int(Sample::library().comics.size())) return void(response.status = 404);
        QString pages;
        for (int p = 1; p <= Sample::library().comics[size_t(id - 1)].pagesPerChapter; ++p)
            pages += QStringLiteral("<img src=\"/img/comic/%1/%2/%3.png\">").arg(id).arg(chapter).arg(p);
        html(response,
             page(QStringLiteral("第%1话").arg(chapter), QStringLiteral("<div class=\"pages\">%1</div>").arg(pages)));
    });
    s.Get(R"(/img/comic/(\d+)/(\d+)/(\d+)\.png)", [](const Request& request, Response& response) {
        response.set_content(SamplePictures::comicPage(std::stoi(request.matches[1]), std::stoi(request.matches[2]),
                                                       std::stoi(request.matches[3])),
                             "image/png");
    });
    s.Get(R"(/img/comic-cover/(\d+)\.png)", [](const Request& request, Response& response) {
        // Enciphered: each byte XOR 0x5A. The comic rule's cover script turns it back.
        std::string bytes = SamplePictures::cover(QStringLiteral("comic"), std::stoi(request.matches[1]));
        // XOR undoes itself: the first byte of a PNG, 0x89, goes out as 0xD3, and 0xD3 ^ 0x5A is
        // 0x89 again.
        for (char& byte : bytes) byte = char(byte ^ 0x5A);
        response.set_content(bytes, "application/octet-stream");
    });

    // ---- audio and video ----
    s.Get("/audio/list", [](const Request& request, Response& response) {
        Json list = Json::array();
        const int pageNumber = intParam(request, "page", 1);
        const auto& shows = Sample::library().audio;
        // Six shows a page: of ten, page 2 has indexes 6 to 9 and page 3 an empty list. The answer
        // doesn't say which page is the last.
        for (int i = (pageNumber - 1) * 6; i < std::min<int>(int(shows.size()), pageNumber * 6); ++i)
            list.push_back({{"id", shows[size_t(i)].id},
                            {"title", utf8(shows[size_t(i)].title)},
                            {"host", utf8(shows[size_t(i)].host)},
                            {"cover", "/img/cover/audio-" + std::to_string(shows[size_t(i)].id) + ".png"}});
        json(response, {{"page", pageNumber}, {"items", list}});
    });
    s.Get(R"(/audio/(\d+))", [](const Request& request, Response& response) {
        const int id = std::stoi(request.matches[1]);
        if (id < 1 || id > int(Sample::library().audio.size())) return void(response.status = 404);
        const Sample::Show& show = Sample::library().audio[size_t(id - 1)];
        Json episodes = Json::array();
        for (int e = 1; e <= show.episodes; ++e)
            episodes.push_back(
                {{"name", utf8(Sample::episodeTitle(e))}, {"src", "/media/audio.mp3?e=" + std::to_string(e)}});
        json(response, {{"title", utf8(show.title)},
                        {"host", utf8(show.host)},
                        {"intro", utf8(show.intro)},
                        {"episodes", episodes}});
    });
    s.Get("/video/search", [](const Request& request, Response& response) {
        const QString keyword = textParam(request, "q");
        QString items;
        for (const auto& video : Sample::library().videos) {
            if (!keyword.isEmpty() && !video.title.contains(keyword)) continue;
            items += QStringLiteral(
                         "<li data-id=\"%1\"><a href=\"/video/%1\">%2</a><img src=\"/img/cover/video-%1.png\"></li>")
                         .arg(video.id)
                         .arg(escaped(video.title));
        }
        html(response, page(QStringLiteral("视频"), QStringLiteral("<ul class=\"videos\">%1</ul>").arg(items)));
    });
    s.Get(R"(/video/(\d+))", [](const Request& request, Response& response) {
        const int id = std::stoi(request.matches[1]);
        if (id < 1 || id > int(Sample::library().videos.size())) return void(response.status = 404);
        const Sample::Show& video = Sample::library().videos[size_t(id - 1)];
        QString roads;
        for (const auto& [road, name] :
             {std::pair{0, QStringLiteral("线路一")}, std::pair{1, QStringLiteral("线路二")}}) {
            QString links;
            for (int e = 1; e <= video.episodes; ++e)
                links += QStringLiteral("<a href=\"/video/%1/play/%2/%3\">%4</a>")
                             .arg(id)
                             .arg(road)
                             .arg(e)
                             .arg(Sample::episodeTitle(e));
            roads += QStringLiteral("<div class=\"road\" data-name=\"%1\">%2</div>").arg(name, links);
        }
        html(response, page(video.title, QStringLiteral("<h1>%1</h1><p class=\"intro\">%2</p>%3")
                                             .arg(escaped(video.title), escaped(video.intro), roads)));
    });
    s.Get(R"(/video/(\d+)/play/(\d)/(\d+))", [](const Request& request, Response& response) {
        // The first road plays a file, the second a stream; the address sits in a script of the page. Roads 8
        // and 9, which no work lists, lead to an address that is gone and to a file that is no media.
        const std::string road = request.matches[2];
        const std::string address = road == "0"   ? "/media/video.mp4"
                                    : road == "8" ? "/media/gone.mp4"
                                    : road == "9" ? "/broken/not-media.mp4"
                                                  : "/media/hls/index.m3u8";
        html(response,
             page(QStringLiteral("播放"),
                  QStringLiteral(
                      "<div id=\"player\"></div><script>var player = {\"url\":\"%1\",\"episode\":%2};</script>")
                      .arg(QString::fromStdString(address), QString::fromStdString(request.matches[3]))));
    });
    s.set_mount_point("/media", KORVI_SAMPLE_MEDIA);
    // Outside /media, so no file is needed. The answer claims video/mp4 but holds 4096 times the
    // letter x, which a player can fetch and not decode.
    s.Get("/broken/not-media.mp4",
          [](const Request&, Response& response) { response.set_content(std::string(4096, 'x'), "video/mp4"); });

    // ---- a feed ----
    s.Get("/feed/rss.xml", [this](const Request&, Response& response) {
        QString items;
        // Links are absolute, since a feed is read away from its site. day is padded to two
        // digits, so article 3 gets 03, and the days 1 to 15 stay within the month.
        for (const auto& article : Sample::library().articles)
            items += QStringLiteral(
                         "<item><title>%1</title><link>%2</link><description><![CDATA[<p>%3</p>]]></description>"
                         "<pubDate>Mon, %4 Dec 2026 08:00:00 GMT</pubDate></item>")
                         .arg(escaped(article.title), url(QStringLiteral("/feed/article/%1").arg(article.id)),
                              escaped(article.summary))
                         .arg(article.day, 2, 10, QLatin1Char('0'));
        response.set_content(
            utf8(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
                                "<title>示例书屋札记</title><link>%1</link>%2</channel></rss>")
                     .arg(url(QStringLiteral("/")), items)),
            "application/rss+xml");
    });
    s.Get(R"(/feed/article/(\d+))", [](const Request& request, Response& response) {
        const int id = std::stoi(request.matches[1]);
        if (id < 1 || id > int(Sample::library().articles.size())) return void(response.status = 404);
        const Sample::Article& article = Sample::library().articles[size_t(id - 1)];
        QString body = QStringLiteral("<article><h1>%1</h1>").arg(escaped(article.title));
        for (const QString& paragraph : article.paragraphs) body += QStringLiteral("<p>%1</p>").arg(escaped(paragraph));
        html(response, page(article.title, body + QStringLiteral("</article>")));
    });

    // ---- a login, and a shelf that needs it ----
    s.Get("/login", [](const Request&, Response& response) {
        html(response,
             page(QStringLiteral("登录"),
                  QStringLiteral("<form method=\"post\" action=\"/login\"><input name=\"user\"><input name=\"pass\" "
                                 "type=\"password\"><button type=\"submit\">登录</button></form>")));
    });
    s.Post("/login", [](const Request& request, Response& response) {
        if (request.get_param_value("user") != user || request.get_param_value("pass") != password) {
            response.status = 403;
            html(response, page(QStringLiteral("登录失败"), QStringLiteral("<p class=\"error\">账号或密码不对</p>")));
            return;
        }
        // The value is the same at each login and the site keeps no list of sessions, so
        // /novel/shelf only has to look for this text.
        response.set_header("Set-Cookie", std::string(sessionCookie) + "=signed-in; Path=/; HttpOnly");
        html(response, page(QStringLiteral("已登录"), QStringLiteral("<p class=\"welcome\">欢迎回来</p>")));
    });
    s.Get("/novel/shelf", [](const Request& request, Response& response) {
        const std::string cookie = request.get_header_value("Cookie");
        // The header can carry several cookies, so the pair is searched for and not compared with
        // the whole. Without the header the string is empty and the answer is 401.
        if (cookie.find(std::string(sessionCookie) + "=signed-in") == std::string::npos) {
            response.status = 401;
            html(response, page(QStringLiteral("请先登录"), QStringLiteral("<p class=\"error\">请先登录</p>")));
            return;
        }
        std::vector<const Sample::Book*> shelf;
        // Books 5, 10 and so on to 35: seven in all, so one page of 50 holds them and no next link
        // appears.
        for (const auto& book : Sample::library().books)
            if (book.id % 5 == 0) shelf.push_back(&book);
        html(response, page(QStringLiteral("我的书架"), bookList(shelf, 1, 50, QStringLiteral("/novel/shelf?"))));
    });

    // ---- pictures ----
    s.Get(R"(/img/cover/(\w+)-(\d+)\.png)", [](const Request& request, Response& response) {
        // The kind only shifts colours and shapes: any word is accepted, and a picture is drawn
        // whether or not a work has that id.
        response.set_content(
            SamplePictures::cover(QString::fromStdString(request.matches[1]), std::stoi(request.matches[2])),
            "image/png");
    });
}
