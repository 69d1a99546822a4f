// chapters: the whole chapter operation on a 5,000-chapter page served from loopback, against warmed-up cheerio
// on Node parsing that page and reading the same two fields. chapters-scale: 50,000 chapters against 5,000,
// with the event loop's longest pause while they load.
#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"
#include "bench_support.h"
#include "companion/rust_lib.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#ifndef KORVI_NODE_MODULES
#error "KORVI_NODE_MODULES names the folder of cheerio"
#endif

namespace {

// The test server compresses text types; the page is served as is, so that only the client is measured.
constexpr const char* uncompressed = "application/x-page; charset=utf-8";

// Numbers run from 1 to `chapters` and each gives one li with one link, so a reader of "ul li"
// must find exactly `chapters` entries. main() checks that before it times anything.
std::string page(int chapters) {
    std::string html = "<html><head><title>目录</title></head><body><div id='toc'><ul>";
    for (int i = 1; i <= chapters; ++i) {
        const std::string n = std::to_string(i);
        html += "<li class='chapter'><a href='/book/1/chapter/" + n + ".html' title='第" + n + "章'>第" + n +
                "章 风起云涌之时</a></li>\n";
    }
    return html + "</ul></div></body></html>";
}

// The chapter count goes into the path: 5000 gives /toc/5000, which must be one of the routes
// main() registers. The selectors pick the same list and the same two fields, link text and href,
// as the script in cheerioMs(); change one and the other must follow, or the two sides no longer
// do the same work.
SiteRule rule(const LoopbackServer& server, int chapters) {
    SiteRule site;
    site.siteId = QStringLiteral("bench");
    site.siteName = QStringLiteral("bench");
    site.host = server.url(QString());
    ChapterRule chapter;
    chapter.requestUrl = QStringLiteral("/toc/%1").arg(chapters);
    chapter.list = QStringLiteral("ul li");
    chapter.title = QStringLiteral("a@text");
    chapter.url = QStringLiteral("a@href");
    site.chapterRule = chapter;
    return site;
}

// A result without data counts as 0 chapters, so a failed load shows up in main() as a wrong
// count.
size_t chapterCount(const SiteRule& site) {
    const auto result = runTask(APIFromRule(site).chapter(Json::object()), 600000);
    return result.data ? result.data->size() : 0;
}

// Median milliseconds of cheerio on Node, after warming up, for the same page and fields.
double cheerioMs(const std::string& html, int runs) {
    // The folder is removed when this function returns, so it must outlive the node process that
    // reads the page from it. The file is closed first, so that all its bytes are written by then.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    file.open(QIODevice::WriteOnly);
    file.write(html.data(), qint64(html.size()));
    file.close();
    // Both paths are inserted as JSON strings, which makes them quoted and escaped JavaScript
    // literals. Five calls of once() run untimed to warm up the engine; then `runs` calls are
    // timed in nanoseconds and turned into milliseconds. The middle one is printed: of 7 sorted
    // times the one at index 3, the same choice as Bench::median() makes.
    const QString script = QStringLiteral(
                               "const cheerio = require(%1);\n"
                               "const html = require('fs').readFileSync(%2, 'utf8');\n"
                               "function once() { const $ = cheerio.load(html); const out = [];\n"
                               "  $('ul li').each((i, el) => { const a = $(el).find('a');\n"
                               "    out.push([a.text(), a.attr('href')]); }); return out.length; }\n"
                               "for (let i = 0; i < 5; i++) once();\n"
                               "const times = [];\n"
                               "for (let i = 0; i < %3; i++) { const t = process.hrtime.bigint(); once();\n"
                               "  times.push(Number(process.hrtime.bigint() - t) / 1e6); }\n"
                               "times.sort((a, b) => a - b); console.log(times[Math.floor(times.length / 2)]);\n")
                               .arg(JsonText::dumpQ(Json(QStringLiteral(KORVI_NODE_MODULES "/cheerio").toStdString())),
                                    JsonText::dumpQ(Json(file.fileName().toStdString())))
                               .arg(runs);
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), script});
    node.waitForFinished(600000);
    const QByteArray out = node.readAllStandardOutput().trimmed();
    // Without output, for instance when node isn't installed, the result is 0. The ratio in main()
    // then divides by zero, becomes infinite and is reported as short rather than ok.
    if (out.isEmpty()) std::fprintf(stderr, "node: %s\n", node.readAllStandardError().constData());
    return out.toDouble();
}

}  // namespace

// Returns 0 when both targets are met, 1 when one is missed and 2 when the pages did not load in
// full, in which case nothing is timed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    runTask(RustLib::instance().init());
    // The route handlers hold references to both pages, so the strings are declared before the
    // server and outlive it.
    const std::string small = page(5000);
    const std::string large = page(50000);
    LoopbackServer server;
    server.routes().Get("/toc/5000",
                        [&](const httplib::Request&, httplib::Response& a) { a.set_content(small, uncompressed); });
    server.routes().Get("/toc/50000",
                        [&](const httplib::Request&, httplib::Response& a) { a.set_content(large, uncompressed); });
    server.start();
    std::fprintf(stderr, "page of 5,000 chapters: %zu bytes\n", small.size());

    const SiteRule smallRule = rule(server, 5000);
    const SiteRule largeRule = rule(server, 50000);
    // Besides checking the counts, this loads each page once before the timed runs, which keeps
    // first-use costs out of the medians.
    if (chapterCount(smallRule) != 5000 || chapterCount(largeRule) != 50000) {
        std::fprintf(stderr, "wrong chapter count\n");
        return 2;
    }
    constexpr int runs = 7;
    const double ours = Bench::medianMs(runs, [&] { chapterCount(smallRule); });
    const double cheerio = cheerioMs(small, runs);
    int failed = Bench::report("chapters", ours / cheerio, 1.5, ours, cheerio);

    // One watcher serves all three runs and keeps the largest gap of any of them. Each start()
    // restarts its clock, so the time between two runs isn't counted, and stop() adds the gap
    // still open at the end.
    Bench::LongestPause pause(5);  // while the large list loads
    const double scaled = Bench::medianMs(3, [&] {
        pause.start();
        chapterCount(largeRule);
        pause.stop();
    });
    const double longest = pause.longestMs();
    std::fprintf(stderr, "chapters-scale: longest event-loop pause %.0f ms\n", longest);
    // A pause past 100 ms is a frozen window: the line says short whatever the ratio.
    constexpr double longestPauseMs = 100;
    if (longest > longestPauseMs) {
        std::fprintf(stderr, "chapters-scale: the event loop froze for over %.0f ms\n", longestPauseMs);
        // Printed here in the format of Bench::report(), because that function judges by the ratio
        // alone and would say ok for a ratio of 9 with a pause of 150 ms.
        std::printf("chapters-scale %.3f 12 short\n", scaled / ours);
        failed = 1;
    } else {
        // Ten times the chapters may take up to twelve times as long: if the small page takes 40
        // ms, the large one has 480 ms.
        failed |= Bench::report("chapters-scale", scaled / ours, 12, scaled, ours);
    }
    JsEnginePool::instance().closeAll();
    return failed;
}
