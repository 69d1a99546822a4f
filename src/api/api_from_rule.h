// The rule operations of one site rule: lists of works (search, discover, recommend), a work's detail,
// its chapters and a chapter's content, each with the request and response of the page it evaluated.
#pragma once
#include "api/operation_bound.h"
#include "http/http_types.h"
#include "model/more_keys.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What an operation returns. No data: the rule lacks the section, or there was nothing to evaluate.
template <class T>
struct RuleResult {
    std::optional<T> data;
    std::optional<QString> request;   // JSON text: "url", "headers", "method"
    std::optional<QString> response;  // JSON text: "body", "headers", "statusCode"
    // Chapters: the real address of the last page fetched with a body (the work's chapterUrl).
    std::optional<QString> lastPageUrl;
};

using WorksResult = RuleResult<std::vector<SearchItem>>;
using DetailResult = RuleResult<DetailItem>;
using ChaptersResult = RuleResult<std::vector<ChapterItem>>;
using ContentResult = RuleResult<QStringList>;

class APIFromRule {
public:
    // Throws SiteRuleError for a rule without siteId.
    explicit APIFromRule(SiteRule rule);

    const SiteRule& siteRule() const { return _site; }

    // The operations copy what they need: the instance may go before they end. Each runs in a scope of its
    // own in the rule's engine, so overlapping operations never see each other's params, config or result.

    // `statement` joins the preamble: "params.filters = {...};" or "1+1".
    Task<WorksResult> search(QString keyWord, int pageIndex, QString statement = QStringLiteral("1+1")) const;
    struct DiscoverOptions {
        SelectedFilters filters;  // empty: none
        int tabIndex = 0;
    };
    Task<WorksResult> discover(DiscoverOptions options, SearchRule section, int pageIndex) const;
    Task<WorksResult> recommend(std::optional<QString> keyWord, int pageIndex) const;

    // `query` is the work's toJsonParse() ("debug" set: the rule debugger).
    Task<DetailResult> detail(Json query) const;
    // `checkMaxPage` limits the pages, before the section's "maxPage" (which must be a number).
    Task<ChaptersResult> chapter(Json query, std::optional<double> checkMaxPage = std::nullopt) const;
    // `query` is the chapter's toJson(false).
    Task<ContentResult> content(Json query, std::optional<double> checkMaxPage = std::nullopt) const;

    // The address as sent, or where its followed redirect led.
    static QString getRealUri(const HttpResponse& response);
    // The request and response descriptions; a status above 399 shows its description as a toast.
    static std::pair<QString, QString> makeResquestInfo(const HttpResponse& response, const QString& body);
    static bool isEmptyResponse(const HttpResponse& response) { return response.body.isEmpty(); }
    // The address to store for an evaluated one: unchanged.
    static QString matchFirsttUrl(const QString& url) { return url; }

    // Paging state, kept per rule: the next-page address under a paging key, none before a first page.
    static std::optional<QString> nextUrl(const QString& siteId, const QString& key);
    static void setNextUrl(const QString& siteId, const QString& key, std::optional<QString> url);

    // The next operation runs under this control, so that its caller can stop it; each operation of an
    // instance without one gets its own. Every operation ends within OperationControl::bound().
    void setControl(std::shared_ptr<OperationControl> control) { _control = std::move(control); }

private:
    std::shared_ptr<OperationControl> control() const;

    SiteRule _site;
    std::shared_ptr<OperationControl> _control;
};
