// The state of a work's detail page, and the one place that opens a work's reader or player by site type.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QVariantMap>
#include <memory>

class DetailController : public QObject {
    Q_OBJECT
public:
    // The route that plays or shows works of the rule's site type ("/empty" for an unknown one), and its
    // arguments; a video also gets the tag that names its player's controller: searchId "-" the encoded url.
    static QString contentRoute(const SiteRule& rule);
    static QVariantMap contentArguments(const SiteRule& rule, const std::shared_ptr<SearchItem>& item);

    // Opens the reader or player of the work; completes when that page closed. The position to open at
    // travels in the work (durChapterIndex, durContentIndex), which the caller sets first.
    static Task<> openContent(SiteRule rule, std::shared_ptr<SearchItem> item);
};
