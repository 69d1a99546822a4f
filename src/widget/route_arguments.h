// The arguments that pages of a work pass each other: the work's rule under "siteRule" and the work itself,
// shared so that every page sees the changes of the others, under "searchItem".
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"

#include <QVariantMap>
#include <memory>

namespace RouteArguments {

QVariantMap ofWork(const SiteRule& rule, const std::shared_ptr<SearchItem>& work);

// The rule, or an empty rule when the arguments carry none.
SiteRule rule(const QVariantMap& arguments);
// The shared work; a new empty work when the arguments carry none, so that a page always has one.
std::shared_ptr<SearchItem> work(const QVariantMap& arguments);

}  // namespace RouteArguments
