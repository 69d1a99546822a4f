// The detail controller: which page opens a work.
#include "page/detail/detail_controller.h"

#include "widget/route_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(DetailController, OpensTheReaderOfTheRulesSiteType) {
    const struct {
        Int siteType;
        const char* route;
    } cases[] = {{SiteType::comic, "/manga"}, {SiteType::audio, "/audio"}, {SiteType::video, "/video"},
                 {SiteType::rss, "/rss"},     {SiteType::novel, "/novel"}, {7, "/empty"},
                 {std::nullopt, "/empty"}};
    for (const auto& row : cases) {
        SiteRule rule;
        rule.siteType = row.siteType;
        EXPECT_EQ(DetailController::contentRoute(rule), QString::fromUtf8(row.route)) << row.route;
    }

    // The rule decides, not the work; a video names its player's controller by the work.
    SiteRule video;
    video.siteType = SiteType::video;
    auto work = std::make_shared<SearchItem>(SearchItem::create({.url = QStringLiteral("a b!"), .siteType = 4}));
    work->searchId = 42;
    const QVariantMap arguments = DetailController::contentArguments(video, work);
    EXPECT_EQ(arguments.value(QStringLiteral("tag")).toString(), QStringLiteral("42-a%20b!"));
    EXPECT_EQ(RouteArguments::work(arguments), work);
    EXPECT_EQ(RouteArguments::rule(arguments).siteType, SiteType::video);
    SiteRule unknown;
    EXPECT_TRUE(DetailController::contentArguments(unknown, work).isEmpty());
}

}  // namespace
