#include "api/work_chapters.h"

#include "api/api_from_rule.h"
#include "http/exception_message.h"
#include "utils/clock.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace WorkChapters {

Task<bool> loadIfEmpty(SiteRule rule, std::shared_ptr<SearchItem> work) {
    if (!work->chapterList().empty()) co_return true;
    co_return co_await refresh(std::move(rule), std::move(work));
}

Task<QString> fetch(SiteRule rule, std::shared_ptr<SearchItem> work) {
    try {
        const ChaptersResult result = co_await APIFromRule(rule).chapter(work->toJsonParse());
        if (result.data && !result.data->empty()) {
            work->mutableChapters() = *result.data;
            work->chaptersCount = std::int64_t(result.data->size());
            work->updateTime = Clock::nowMs();
        }
    } catch (const std::exception& error) {
        co_return Utils::getExceptionMessage(error);
    }
    co_return QString();
}

Task<bool> refresh(SiteRule rule, std::shared_ptr<SearchItem> work) {
    if (const QString failure = co_await fetch(std::move(rule), work); !failure.isEmpty())
        Utils::toast(QStringLiteral("加载目录") + failure);
    co_return !work->chapterList().empty();
}

}  // namespace WorkChapters
