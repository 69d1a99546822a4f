#include "page/detail/detail_controller.h"

#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include <QUrl>

QString DetailController::contentRoute(const SiteRule& rule) {
    // By the rule's site type, not the work's.
    return SiteType::page(rule.siteType);
}

QVariantMap DetailController::contentArguments(const SiteRule& rule, const std::shared_ptr<SearchItem>& item) {
    if (contentRoute(rule) == u"/empty") return {};
    QVariantMap arguments = RouteArguments::ofWork(rule, item);
    if (rule.siteType == SiteType::video)
        arguments.insert(QStringLiteral("tag"),
                         QString::number(item->searchId.value_or(0)) + u'-' +
                             QString::fromUtf8(QUrl::toPercentEncoding(item->url.value_or(QString()), "!*'()")));
    return arguments;
}

Task<> DetailController::openContent(SiteRule rule, std::shared_ptr<SearchItem> item) {
    Navigator* navigator = Navigator::main();
    if (!navigator) co_return;
    co_await navigator->pushForResult(contentRoute(rule), contentArguments(rule, item));
}
