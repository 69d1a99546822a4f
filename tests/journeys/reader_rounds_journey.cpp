// Opening and closing each reader and player a hundred times on the sample site leaves no pages, memory or
// threads behind.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "media/audio_handler.h"
#include "media/player_instance.h"
#include "page/audio/audio_page.h"
#include "page/manga/manga_page.h"
#include "page/manga/manga_page_model.h"
#include "page/novel/novel_page.h"
#include "page/novel/novel_view.h"
#include "page/video/video_player_page.h"
#include "page/video/video_player_view.h"
#include "page/video/video_surface.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVI_QUARANTINED_FREES 1
#endif
#endif

// Under the sanitizers a round is many times slower, and freed memory is held back, so only threads and pages
// left behind are compared there, over fewer rounds.
#ifdef KORVI_QUARANTINED_FREES
constexpr int rounds = 30;
#else
constexpr int rounds = 100;
#endif

struct Usage {
    std::int64_t residentKb = 0;
    int threads = 0;
};

Usage usage() {
    Usage now;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1) now.residentKb = fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
    }
    now.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return now;
}

class ReaderRoundsJourney : public Journey {
protected:
    void SetUp() override {
        PlayerInstance::setAudioOutput(QStringLiteral("null"));
        site.start();
    }

    struct Reader {
        const char* route;
        const char* siteId;
        const char* pageClass;
        QString url;
        std::int64_t type;
        std::function<bool(QWidget*)> ready;  // the page shows what it was opened for
    };

    // Opens the reader, waits until it shows its work, and closes it with Esc.
    void round(const Reader& reader, const SiteRule& rule) {
        auto work = std::make_shared<SearchItem>(SearchItem::create({.siteName = rule.siteName,
                                                                     .siteId = QString::fromLatin1(reader.siteId),
                                                                     .name = QStringLiteral("一百回"),
                                                                     .url = reader.url,
                                                                     .siteType = reader.type}));
        navigator()->push(QString::fromLatin1(reader.route), RouteArguments::ofWork(rule, work));
        ASSERT_TRUE(waitUntil([&] { return reader.ready(navigator()->currentPage()); }, 20000))
            << reader.route << " showed nothing";
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);  // to what has the keys, as typed
        ASSERT_TRUE(waitUntil([this] { return navigator()->depth() == 1; })) << reader.route << " did not close";
        // The closed page is deleted later: its deletion is part of the round.
        waitUntil([] { return false; }, 20);
    }

    SampleSite site;
};

}  // namespace

TEST_F(ReaderRoundsJourney, OpeningAndClosingEachReaderAHundredTimesGrowsNeitherMemoryNorThreads) {
    launch();
    const auto& library = Sample::library();
    const std::vector<Reader> readers{
        {"/novel", "sample-novel", "NovelPage", QStringLiteral("/novel/book/%1").arg(library.books.at(0).id),
         SiteType::novel,
         [](QWidget* page) {
             auto* novel = qobject_cast<NovelPage*>(page);
             return novel && novel->view()->pageCount() > 0;
         }},
        {"/manga", "sample-comic", "MangaPage", QStringLiteral("/comic/%1").arg(library.comics.at(0).id),
         SiteType::comic,
         [](QWidget* page) {
             auto* manga = qobject_cast<MangaPage*>(page);
             return manga && !manga->model()->images().empty();
         }},
        {"/video", "sample-video", "VideoPlayerPage", QStringLiteral("/video/%1").arg(library.videos.at(0).id),
         SiteType::video,
         [](QWidget* page) {
             auto* video = qobject_cast<VideoPlayerPage*>(page);
             return video && video->player()->surface()->framesPainted() > 0;
         }},
        {"/audio", "sample-audio", "AudioPage", QStringLiteral("/audio/%1").arg(library.audio.at(0).id),
         SiteType::audio,
         [](QWidget* page) { return qobject_cast<AudioPage*>(page) && MyAudioService::handler()->playing(); }},
    };
    for (const Reader& reader : readers) {
        const SiteRule rule =
            SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QString::fromLatin1(reader.siteId)))));
        runTask(SiteRuleManage::update(rule));
        Usage settled;
        // The least memory over rounds 6 to 10 and over the last five: a player's buffers come and go by tens
        // of megabytes from one round to the next, while what a round leaves behind raises the least of them.
        std::int64_t earlyFloor = std::numeric_limits<std::int64_t>::max(), lateFloor = earlyFloor;
        for (int n = 1; n <= rounds; ++n) {
            round(reader, rule);
            if (HasFatalFailure()) return;
            const Usage now = usage();
            if (n == 10) settled = now;
            if (n >= 6 && n <= 10) earlyFloor = std::min(earlyFloor, std::int64_t(now.residentKb));
            if (n > rounds - 5) lateFloor = std::min(lateFloor, std::int64_t(now.residentKb));
        }
        const Usage last = usage();
        int pagesLeft = 0;
        for (QWidget* widget : QApplication::allWidgets())
            pagesLeft += widget->metaObject()->className() == QByteArrayView(reader.pageClass) ? 1 : 0;
        EXPECT_EQ(pagesLeft, 0) << reader.route;
        std::printf(
            "%s: %lld kB and %d threads after 10 rounds, %lld kB and %d threads after %d; at least %lld kB "
            "over rounds 6 to 10 and %lld kB over the last five\n",
            reader.route, static_cast<long long>(settled.residentKb), settled.threads,
            static_cast<long long>(last.residentKb), last.threads, rounds, static_cast<long long>(earlyFloor),
            static_cast<long long>(lateFloor));
        // A thread kept per page would add one a round; pools that grow on demand may add a few.
        EXPECT_LE(last.threads, settled.threads + 4) << reader.route;
#ifndef KORVI_QUARANTINED_FREES
        // A page kept alive is counted above. What a closed page may leave outside itself (a player with its
        // frames, a chapter's pictures or laid-out text) is 400 kB and more, 34 MB over the 86 rounds between
        // the two floors; the floors' growth seen without any leak, from the allocator and the caches filling,
        // stays below 15 MB.
        EXPECT_LE(lateFloor, earlyFloor + 32 * 1024) << reader.route;
#endif
    }
}
