/*
 * Keeps a sorted copy of the stored text filters and writes the user's changes to them. The
 * editing tasks only await database writes and leave _filters alone. The list is renewed by
 * reload, which the constructor registers as the collection's watcher and which reads everything
 * again before emitting filtersChanged.
 */
#include "page/novel/content_filter_controller.h"

#include "database/data_base.h"
#include "page/novel/novel_text.h"
#include "utils/clock.h"

#include <QRegularExpression>

ContentFilterController::ContentFilterController(QObject* parent) : QObject(parent) {
    if (DataBaseUtils::db()) NovelContentFulterManage::collection().watch(this, [this] { reload(); }, true);
}

void ContentFilterController::reload() {
    _filters = sortedFilters();
    Q_EMIT filtersChanged();
}

std::vector<NovelContentFilter> ContentFilterController::sortedFilters() {
    if (!DataBaseUtils::db()) return {};
    auto filters = NovelContentFulterManage::getAllSync();
    NovelText::sortFilters(filters);
    return filters;
}

// Returns the message to show, or nullopt if the pattern can be used. Emptiness is tested first
// because an empty expression is valid and matches everywhere; "(" fails the second test. add and
// edit do not call this themselves.
std::optional<QString> ContentFilterController::problemOf(const QString& source) {
    if (source.isEmpty()) return QStringLiteral("请填写要替换的文字");
    const QRegularExpression expression(source);
    if (!expression.isValid()) return QStringLiteral("表达式无效: ") + expression.errorString();
    return std::nullopt;
}

Task<> ContentFilterController::add(QString source, QString target) {
    NovelContentFilter made;
    made.src = std::move(source);
    made.to = std::move(target);
    made.enable = true;
    made.addTime = Clock::nowMs();
    co_await NovelContentFulterManage::update(std::move(made));
}

Task<> ContentFilterController::replace(NovelContentFilter old, NovelContentFilter changed) {
    // update is handed only the new record, so an old one stored under a different id has to be
    // removed separately.
    if (old.recordId() != changed.recordId()) co_await NovelContentFulterManage::remove(old.recordId());
    co_await NovelContentFulterManage::update(std::move(changed));
}

Task<> ContentFilterController::edit(NovelContentFilter old, QString source, QString target) {
    // Time added, enabled state and pin carry over, so only the two texts change. The copy must be
    // made before old is moved from below.
    NovelContentFilter changed = old.copyWith(
        old.addTime, {.src = std::move(source), .to = std::move(target), .enable = old.enable, .topTime = old.topTime});
    co_await replace(std::move(old), std::move(changed));
}

Task<> ContentFilterController::togglePinned(NovelContentFilter filter) {
    // topTime is both the pin flag and the time of pinning: a set one is cleared, an unset one
    // becomes now.
    filter.topTime = filter.topTime ? Int() : Int(Clock::nowMs());
    co_await NovelContentFulterManage::update(std::move(filter));
}

Task<> ContentFilterController::toggleEnabled(NovelContentFilter filter) {
    // An unset flag counts as enabled, so the first toggle stores false.
    filter.enable = !filter.enable.value_or(true);
    co_await NovelContentFulterManage::update(std::move(filter));
}

Task<> ContentFilterController::remove(NovelContentFilter filter) {
    co_await NovelContentFulterManage::remove(filter.recordId());
}
