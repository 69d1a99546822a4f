/*
 * Packs a rule and a work into a map and reads them back under the same two keys, where an entry
 * that is missing or of another type yields a default-constructed value.
 */
#include "widget/route_arguments.h"

#include "widget/work_list_model.h"

namespace RouteArguments {

QVariantMap ofWork(const SiteRule& rule, const std::shared_ptr<SearchItem>& work) {
    return {{QStringLiteral("siteRule"), QVariant::fromValue(rule)},
            {QStringLiteral("searchItem"), QVariant::fromValue(work)}};
}

SiteRule rule(const QVariantMap& arguments) { return arguments.value(QStringLiteral("siteRule")).value<SiteRule>(); }

std::shared_ptr<SearchItem> work(const QVariantMap& arguments) {
    auto shared = arguments.value(QStringLiteral("searchItem")).value<std::shared_ptr<SearchItem>>();
    // Catches a stored null pointer as well as a missing entry. The new work is not put into the
    // map, so two calls give two separate works.
    return shared ? shared : std::make_shared<SearchItem>(SearchItem::create({}));
}

}  // namespace RouteArguments
