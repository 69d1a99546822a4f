/*
 * Computes filter identifiers, makes changed copies and gives access to the stored filters. Writes
 * go through StoreWrites and are skipped while the database is closed, whereas reading needs it
 * open.
 */
#include "database/novel_content_filter.h"

#include "database/store_writes.h"
#include "utils/hash.h"

// An unset field enters the key as the text "null": addTime 5, src "a" and no `to` hash
// "NovelContentFilter5anull".
std::int64_t NovelContentFilter::recordId() const {
    const QString null = QStringLiteral("null");
    return recordIdHash(QStringLiteral("NovelContentFilter") + (addTime ? QString::number(*addTime) : null) +
                        src.value_or(null) + to.value_or(null));
}

NovelContentFilter NovelContentFilter::copyWith(Int newAddTime, const Changes& changes) const {
    NovelContentFilter copy;
    copy.addTime = newAddTime;
    copy.src = changes.src ? changes.src : src;
    copy.to = changes.to ? changes.to : to;
    copy.enable = changes.enable ? changes.enable : enable;
    // Taken as given, even when unset, since that is how a filter is unpinned.
    copy.topTime = changes.topTime;
    return copy;
}

Store::Collection<NovelContentFilter>& NovelContentFulterManage::collection() {
    return DataBaseUtils::require().collection<NovelContentFilter>();
}

Task<> NovelContentFulterManage::update(NovelContentFilter filter) { return StoreWrites::putIfOpen(std::move(filter)); }

Task<> NovelContentFulterManage::remove(std::int64_t id) { return StoreWrites::removeIfOpen<NovelContentFilter>(id); }

std::vector<NovelContentFilter> NovelContentFulterManage::getAllSync() { return collection().all(); }
