/*
 * Tries site rules out against their sites and stores the verdict with each rule that needs
 * rewriting. `run` takes the rules one at a time in the order of `checkOrder`; `checkOne` races
 * `checkRule`, wrapped in `attempt`, against a timer. Both sides complete the same `Completion`,
 * and the first to do so decides the outcome, the counters and whether `store` is called.
 * Cancelling and timing out reach a check in progress through the `stillWanted` callback, which it
 * asks between its requests. The run object may be destroyed during an await, so its members are
 * used again only after a `QPointer` test.
 */
#include "exchange/rule_check.h"

#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"
#include "database/site_rule_manage.h"
#include "http/http_failure.h"
#include "model/more_keys.h"
#include "utils/completion.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

CheckConfig CheckConfig::copyWith(const Changes& changes) const {
    return {changes.search.value_or(search), changes.discover.value_or(discover), changes.chapter.value_or(chapter),
            changes.content.value_or(content)};
}

CheckConfig changeCheckOption(const CheckConfig& before, CheckOption option, bool on) {
    const bool works = before.search || before.discover;
    switch (option) {
        case CheckOption::Search:
            if (on) return before.copyWith({.search = true});
            // With discover on, search can go off alone, as discover still yields works; with
            // discover off too, chapters and content have nothing to start from and go off as
            // well.
            if (!before.discover) return before.copyWith({.search = false, .chapter = false, .content = false});
            return before.copyWith({.search = false});
        case CheckOption::Discover:
            if (on) return before.copyWith({.discover = true});
            if (!before.search) return before.copyWith({.discover = false, .chapter = false, .content = false});
            return before.copyWith({.discover = false});
        case CheckOption::Chapter:
            if (!works || !on) return before.copyWith({.chapter = false, .content = false});
            return before.copyWith({.chapter = true});
        case CheckOption::Content:
            // Content asked for while chapters are off stays off; the request does not switch
            // chapters on.
            if (!works || !before.chapter) return before.copyWith({.content = false});
            return before.copyWith({.content = on});
    }
    return before;
}

namespace {

// The kind settles the text on its own, except for `Other`, where the cause is looked at. A
// cancelled request gives an empty reason, leaving just the prefix in `checkFailureText`.
QString requestFailureReason(const HttpRequestFailure& failure) {
    using Kind = HttpRequestFailure::Kind;
    using Cause = HttpRequestFailure::Cause::Type;
    switch (failure.kind()) {
        case Kind::ConnectionTimeout:
        case Kind::SendTimeout:
        case Kind::ReceiveTimeout: return QStringLiteral("请求连接超时");
        case Kind::BadCertificate: return QStringLiteral("证书验证失败");
        // The failure carries no response, so no status code.
        case Kind::BadResponse: return QStringLiteral("HTTP状态码错误,statusCode:null");
        case Kind::Cancelled: return {};
        case Kind::ConnectionError: return QStringLiteral("网路连接出错!");
        case Kind::Other: break;
    }
    // What went wrong, where the failure says: a refused address, an answer too large.
    if (!failure.cause()) return QStringLiteral("网络错误!") + failure.message().value_or(QString());
    switch (failure.cause()->type) {
        case Cause::Tls: return QStringLiteral("无法建立连接,建立握手阶段发生异常");
        case Cause::Socket: return QStringLiteral("Socket异常!") + failure.cause()->message;
        case Cause::Client: return QStringLiteral("客户端异常!") + failure.cause()->message;
    }
    return QStringLiteral("网络错误!");
}

}  // namespace

QString checkFailureText(std::exception_ptr error) {
    QString reason;
    try {
        // Rethrowing lets the handlers sort the error by type. `error` must hold an exception,
        // since rethrowing a null pointer is undefined.
        std::rethrow_exception(std::move(error));
    } catch (const HttpRequestFailure& failure) {
        reason = requestFailureReason(failure);
    } catch (const std::exception& failure) {
        reason = QString::fromUtf8(failure.what());
    } catch (...) {
        // No text of its own: the reason stays empty.
    }
    return QStringLiteral("失效:") + reason;
}

int checkTimeoutSeconds(const QString& text) {
    bool ok = false;
    // " 30 " gives 30, while "", "0", "-5", "1.5" and a number too large for an int all give 60.
    const int seconds = text.trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 60;
}

// Seven rules are tested as 0, 5, 1, 6, 2, 3, 4: each position once, and up to five rules in their
// list order.
std::vector<size_t> checkOrder(size_t count) {
    constexpr size_t groups = 5;
    std::vector<size_t> order;
    order.reserve(count);
    for (size_t group = 0; group < groups; ++group)
        for (size_t position = group; position < count; position += groups) order.push_back(position);
    return order;
}

namespace {

// A missing list and an empty one both count as no data, so a true answer is what allows `front()`
// on the result.
template <class T>
bool hasData(const RuleResult<T>& result) {
    return result.data && !result.data->empty();
}

}  // namespace

Task<bool> checkRule(SiteRule rule, CheckConfig config, std::function<bool()> stillWanted) {
    const SearchRule search = rule.searchRule.value_or(SearchRule{});
    // Refused before any request is sent.
    if ((search.requestUrl.value_or(QString()) + search.list.value_or(QString())).contains(u"startBrowser("))
        throw RuleCheckFailure(QStringLiteral("规则包含不支持的方法"));
    const APIFromRule api(rule);

    // Stays unset when search is off or the rule has no search part, which sends the check on to
    // discover just as an empty search does.
    std::optional<WorksResult> found;
    if (config.search && rule.searchRule)
        found = co_await api.search(QStringLiteral("都市"), 1,
                                    filtersStatement(convertFilters(search.moreKeys.value_or(QString()))));
    if (!stillWanted()) co_return false;
    // An empty search leaves the choice to discover: some sites search badly and list well.
    if ((!found || !hasData(*found)) && config.discover && rule.discoverRules && !rule.discoverRules->empty()) {
        // Only the first discover entry is tried, and its result replaces that of the search.
        const SearchRule page = rule.discoverRules->front().searchRule.value_or(SearchRule{});
        APIFromRule::DiscoverOptions options;
        options.filters = convertFilters(page.moreKeys.value_or(QString()));
        found = co_await api.discover(std::move(options), page, 1);
        if (!stillWanted()) co_return false;
    }
    if (!found || !hasData(*found)) throw RuleCheckFailure(QStringLiteral("发现/搜索结果为空!"));
    // Content is reached by way of a chapter, so with chapters off the check passes here whatever
    // `config.content` says.
    if (!config.chapter) co_return true;

    const ChaptersResult chapters = co_await api.chapter(found->data->front().toJsonParse(), 1);
    if (!stillWanted()) co_return false;
    if (!hasData(chapters)) throw RuleCheckFailure(QStringLiteral("章节结果为空!"));
    if (!config.content) co_return true;

    const ContentResult content = co_await api.content(chapters.data->front().toJson(), 1);
    if (!stillWanted()) co_return false;
    if (!hasData(content)) throw RuleCheckFailure(QStringLiteral("正文为空!"));
    co_return true;
}

RuleCheckRun::RuleCheckRun(std::vector<SiteRule> rules, CheckConfig config, std::chrono::milliseconds timeout,
                           QObject* parent)
    : QObject(parent), _rules(std::move(rules)), _config(config), _timeout(timeout) {
    if (!config.search && !config.discover) throw RuleCheckFailure(QStringLiteral("请至少选择搜索或发现"));
}

// Only sets the flag: `checkOne` goes on waiting until its check reports or the timer fires, and
// then drops the result.
void RuleCheckRun::cancel() { _cancelled = true; }

Task<> RuleCheckRun::run() {
    const QPointer<RuleCheckRun> self(this);
    _running = true;
    for (const size_t position : checkOrder(_rules.size())) {
        if (_cancelled) break;
        co_await checkOne(_rules[position]);
        // The object may have gone during the await; throwing leaves the coroutine before it
        // touches `_cancelled` or `_rules` again.
        if (!self) throw Cancelled{};
    }
    _running = false;
}

namespace {

struct Attempt {
    // `Ended` is a check that stopped because it was no longer wanted, and counts as neither
    // passed nor failed.
    enum class Outcome { Passed, Ended, Failed, TimedOut } outcome;
    std::exception_ptr error;
};

// Reports from the event loop: a rule that fails at once must not nest the next rule's check in this one's.
void report(Completion<Attempt> done, Attempt result) {
    // Posted to the application object, not to the run, so that the waiting coroutine is resumed
    // even after the run was destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done, result]() mutable { done.complete(std::move(result)); },
        Qt::QueuedConnection);
}

// Runs one check to its end and reports into `done`, which ignores it when the time-out came first.
Task<> attempt(Completion<Attempt> done, SiteRule rule, CheckConfig config, std::function<bool()> stillWanted) {
    // Every exception becomes a `Failed` outcome, so `done` is completed however the check ends.
    try {
        const bool passed = co_await checkRule(std::move(rule), config, std::move(stillWanted));
        report(done, {passed ? Attempt::Outcome::Passed : Attempt::Outcome::Ended, {}});
    } catch (...) {
        report(done, {Attempt::Outcome::Failed, std::current_exception()});
    }
}

}  // namespace

Task<> RuleCheckRun::checkOne(SiteRule rule) {
    const QPointer<RuleCheckRun> self(this);
    Completion<Attempt> done;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [done]() mutable { done.complete({Attempt::Outcome::TimedOut, {}}); });
    timer->start(_timeout);
    // `self` is tested first because `_cancelled` belongs to the run. `done.isDone()` is what
    // stops a timed-out check after its current request, while the run has moved on.
    launch(attempt(done, rule, _config, [self, done] { return self && !self->_cancelled && !done.isDone(); }));
    const Attempt result = co_await done;
    // Must precede the use of `timer`, a child of the run that is deleted along with it.
    if (!self) throw Cancelled{};
    timer->deleteLater();
    // A looping script would hold the rule's engine for good: interrupt it, also after a cancel.
    if (result.outcome == Attempt::Outcome::TimedOut)
        if (const JsSession session = JsEnginePool::instance().getEngine(rule)) session.engine()->close();
    // A check that finished in spite of a cancel is neither counted nor stored.
    if (_cancelled) co_return;

    switch (result.outcome) {
        case Attempt::Outcome::Ended: co_return;
        case Attempt::Outcome::Passed:
            ++_passed;
            Q_EMIT progressChanged();
            // Only a disabled rule is written back; one already enabled passes without a store,
            // and so without `ruleStored`.
            if (rule.enable == false) {
                rule.enable = true;
                co_await store(std::move(rule), std::nullopt);
            }
            co_return;
        case Attempt::Outcome::TimedOut:
        case Attempt::Outcome::Failed: break;
    }
    // A time-out carries no exception, so its text is built here and `checkFailureText` is left
    // for real errors.
    const QString failure = result.outcome == Attempt::Outcome::TimedOut ? QStringLiteral("失效:") + checkTimeoutReason
                                                                         : checkFailureText(result.error);
    qDebug().noquote() << "检验失败:" << rule.siteName.value_or(QString()) << failure;
    ++_failed;
    Q_EMIT progressChanged();
    rule.enable = false;
    // The new reason goes in front and the earlier description is kept below it, after three line
    // feeds.
    rule.desc = failure + QStringLiteral("\n\n\n") + rule.desc.value_or(QString());
    co_await store(std::move(rule), failure);
}

Task<> RuleCheckRun::store(SiteRule rule, std::optional<QString> failure) {
    const QPointer<RuleCheckRun> self(this);
    try {
        // A failed write is shown as a toast and ends here: `ruleStored` is not emitted, the
        // counters keep the verdict, and the run goes on to the next rule.
        co_await SiteRuleManage::update(rule);
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("保存规则失败!") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self) throw Cancelled{};
    Q_EMIT ruleStored(rule, failure);
}
