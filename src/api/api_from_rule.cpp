/*
 * Runs a site's rules: builds a request address, fetches the page through AnalyzeUrl and reads
 * works, details, chapters or texts out of it with AnalyzerManager. Search, discover and recommend
 * fill a ListOperation for runList, detail goes through runDetail, and chapter and content share
 * the page loop of runPages. A run has one JsSession, where a preamble sets `params` and `config`
 * before the address and the field rules are evaluated. Search and recommend also remember the
 * next page's address and the last request in process-wide state, so page 1 has to run before page
 * 2 when a nextUrl rule is used.
 */
#include "api/api_from_rule.h"

#include "api/analyze_url.h"
#include "api/analyzer_manager.h"
#include "api/rule_value.h"
#include "api/script/js_engine_pool.h"
#include "utils/background.h"
#include "utils/debug_log.h"
#include "utils/html_entities.h"
#include "utils/http_texts.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

#include <qcoro/qcorotimer.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

namespace {

// Lives outside the APIFromRule objects, so that a later page can be asked for through a new
// object for the same site.
struct PagingState {
    // A null value means the last page read gave no next address; a missing entry means no page
    // was read yet. nextUrl() reports both as null.
    QHash<QString, std::optional<QString>> nextUrls;  // by siteId "\n" paging key
    QHash<QString, QString> lastInfo;                 // by siteId: the JSON text of the last list address
};

// A function-local static: made on first use and kept until the program ends. It has no lock, so
// keep its use out of the work handed to inBackground.
PagingState& paging() {
    static PagingState state;
    return state;
}

// The line feed keeps the two parts apart: without it site "a" with key "bc" and site "ab" with
// key "c" would share one entry.
QString pagingKey(const QString& siteId, const QString& key) { return siteId + u'\n' + key; }

// Gives a quoted and escaped JSON string, which can stand as a literal in script source. The
// preambles pass page and user texts through it, so that a quote or line break in them can't end
// the literal.
QString jsonOf(const QString& text) { return JsonText::dumpQ(Json(text.toStdString())); }
QString jsonOf(const Text& text) { return text ? jsonOf(*text) : QStringLiteral("null"); }
// An unset host becomes empty text here, for placeholders and urlFix, while configLines shows the
// same unset host to scripts as null.
QString hostOf(const SiteRule& site) { return site.host.value_or(QString()); }

QString headerText(const SiteRule& site) {
    return site.httpHeaders && !site.httpHeaders->isEmpty() ? *site.httpHeaders : QStringLiteral("{}");
}

// Relies on `config` being declared already: the preambles put their "var config = {};" in front
// of these lines.
QString configLines(const SiteRule& site) {
    return QStringLiteral("config.host = ") + jsonOf(site.host) + QStringLiteral(";\nconfig.loginUrl = ") +
           jsonOf(site.loginUrl) + QStringLiteral(";\nconfig.httpHeaders = ") + headerText(site) +
           QStringLiteral(";\n");
}

// 304 is not in the list. noRequestStatus counts as well, so a request that ended with it is
// handled like a redirect, with no body to decode.
bool isRedirectLike(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308 ||
           status == AnalyzeUrl::noRequestStatus;
}

using Values = std::vector<std::pair<QString, QString>>;

// A text address with its placeholders filled. Inside an option object "{...}" the values are JSON-escaped,
// so that no value can end a string early or add options.
Json textAddress(const QString& address, const Values& values, bool trim) {
    // Joins the names into one alternation, such as \$keyWord|\$pageIndex|\$host. Only the first
    // character is escaped, so a name must start with a sign like "$" and hold no other pattern
    // characters.
    const QString pattern = [&] {
        QStringList names;
        for (const auto& [name, value] : values) names << u'\\' + name;
        return names.join(u'|');
    }();
    const QString before = RuleValue::trimmed(address);
    // Decided on the address before filling, so that a value with braces can't change how the
    // values are escaped.
    const bool object = before.startsWith(u'{') && before.endsWith(u'}');
    QString out;
    qsizetype last = 0;
    // One pass over the original address: text that was filled in is not searched again, so a
    // keyword that reads "$host" stays as typed.
    for (const auto& match : EcmaRegex(pattern).findAll(address)) {
        out += QStringView(address).mid(last, match.start() - last);
        const QStringView found = QStringView(address).mid(match.start(), match.end() - match.start());
        for (const auto& [name, value] : values)
            if (found == name) {
                if (object) {
                    // Dumps the value as a JSON string and drops the outer quotes: a"b becomes
                    // "a\"b" and goes in as a\"b, inside the quotes that the option object already
                    // has.
                    const QString escaped = jsonOf(value);
                    out += QStringView(escaped).mid(1, escaped.size() - 2);
                } else {
                    out += value;
                }
                break;
            }
        last = match.end();
    }
    out += QStringView(address).mid(last);
    // Must come before the brace test: with a trailing line feed an option object would not end in
    // "}" and would be sent on as plain text. Callers that pass no trim get exactly that.
    if (trim) out = RuleValue::trimmed(out);
    // Broken JSON throws ParseError here, which addressOf turns into a message about the request.
    if (out.startsWith(u'{') && out.endsWith(u'}')) return JsonText::parse(out);
    return Json(out.toStdString());
}

// The address of a request: a rule's own "@js:" address runs as a script, whose text result is filled as any
// text. An address that came from a page is never run.
// A failure names the request field `label`; a request rule that is no JSON object says so in those words.
Task<Json> addressOf(const JsSession* session, QString address, bool fromRule, Values values, bool trim,
                     QString label) {
    // The awaits and the parsing stay inside this try, so that script errors and JSON errors both
    // get the field's name.
    try {
        Json value(address.toStdString());
        // mid(4) cuts off "@js:". The script sees the `params` and `config` of the preamble, which
        // therefore has to be evaluated before this call.
        if (fromRule && address.startsWith(QStringLiteral("@js:"))) value = co_await session->evaluate(address.mid(4));
        // A script may return an object of request options, which is passed on as it is:
        // placeholders are filled in text results only. A null result is passed on too, and
        // runDetail takes it as "no request".
        if (value.is_string()) co_return textAddress(QString::fromStdString(value.get<std::string>()), values, trim);
        co_return value;
    } catch (const JsonText::ParseError& error) {
        // Handlers are tried in order, so this one stands before the general one. A message that
        // starts with "数据" gets "请求信息" in place of those two characters, then the label in
        // brackets in front; the error's detail is kept.
        QString text = QString::fromUtf8(error.what());
        if (text.startsWith(u"数据")) text = QStringLiteral("请求信息") + text.mid(2);
        throw JsonText::ParseError((u'[' + label + u']' + text).toStdString(), error.detail());
    } catch (const std::exception&) {
        AnalyzerManager::rethrowInField(label);
    }
}

struct Fetched {
    HttpResponse response;
    QString body;
    // JSON texts of the request and the response, as the scripts see them in params.request and
    // params.response. They are also handed out in the results.
    QString request;
    QString response_;
    bool empty = false;  // no body bytes (and no redirect-like status)
    bool redirected = false;
};

// From this size on a page is decoded and described beside the event loop.
constexpr qsizetype largePage = qsizetype(1) << 20;

// Sends the address and publishes the page to the scripts as params.request, params.response and result.
Task<Fetched> fetch(const JsSession* session, Json address, SiteRule site, bool allRedirects, bool setResult) {
    Fetched page;
    page.response = co_await AnalyzeUrl::urlRuleParser(std::move(address), site);
    const int status = page.response.statusCode;
    // With allRedirects false, a 301 or 302 answer is read like an ordinary page and
    // noRequestStatus alone counts as redirected.
    page.redirected = allRedirects ? isRedirectLike(status) : status == AnalyzeUrl::noRequestStatus;
    // An empty page returns before the script call below, so params.request and params.response
    // still describe the page before it. A redirected page may lack a body and is not called
    // empty.
    if (!page.redirected && APIFromRule::isEmptyResponse(page.response)) {
        page.empty = true;
        co_return page;
    }
    // Decoding the page and describing it to the scripts grow with its size: a large page leaves the event loop.
    const auto describe = [setResult](Fetched& page) {
        // The body has to be decoded first, because the description made next contains it. A
        // redirected page keeps an empty body.
        if (!page.redirected) page.body = AnalyzeUrl::decodeBody(page.response);
        std::tie(page.request, page.response_) = APIFromRule::makeResquestInfo(page.response, page.body);
        QString code = QStringLiteral("params.request = ") + page.request + QStringLiteral(";params.response = ") +
                       page.response_ + u';';
        // The body is in the response already: the script engine reads the page's text once, not twice.
        if (setResult) code += QStringLiteral("result = params.response.body;");
        return code;
    };
    QString code;
    // Compares the raw bytes received; bodyJson uses the same limit on the decoded text, counted
    // in UTF-16 units.
    if (page.response.body.size() < largePage) {
        code = describe(page);
    } else {
        // The page is moved into the background work and handed back with the script text, so the
        // two threads don't share it. The script itself runs after the await, back in this
        // coroutine.
        std::tie(page, code) = co_await inBackground([page = std::move(page), describe]() mutable {
            QString code = describe(page);
            return std::pair(std::move(page), std::move(code));
        });
    }
    // Must finish before the rules of this page are evaluated, since their script steps may read
    // params.response or result.
    co_await session->evaluate(code, false);
    co_return page;
}

// A result with an empty list, as opposed to a default WorksResult, which has no data: discover
// returns the latter when the site has no discover rules.
WorksResult emptyWorks() {
    WorksResult result;
    result.data.emplace();
    return result;
}

// Long lists hand the event loop a turn every few milliseconds, so that the window never freezes.
// An operation that was stopped ends at its next turn.
class Turns {
public:
    explicit Turns(const JsSession* session) : _session(session) { _timer.start(); }
    // Meant to be awaited before each item of a long loop. The stop check comes before the time
    // check, so a stopped operation ends at the next item even when no turn is due.
    Task<> maybeYield() {
        if (_session->stopped()) throw Cancelled{};
        if (_timer.elapsed() < 12) co_return;
        // A zero sleep resumes through the event loop, which lets waiting events run first.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Restarted after the pause, so that time spent on other events doesn't count towards the
        // next 12 ms.
        _timer.restart();
    }

private:
    const JsSession* _session;
    QElapsedTimer _timer;
};

// The page as the rule steps read it; a large one is converted beside the event loop.
Task<Json> bodyJson(QString body) {
    if (body.size() < largePage) co_return Json(body.toStdString());
    co_return co_await inBackground([body = std::move(body)] { return Json(body.toStdString()); });
}

// Whether `text` holds a line feed or two spaces in a row: all that the large-space pattern can match.
bool mayHoldLargeSpace(QStringView text) {
    // A plain scan that spares titles without such a run the regular expression; lists can hold
    // thousands of them. "A B" gives false, "A  B" with two spaces gives true.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || (i > 0 && RuleValue::isSpace(c) && RuleValue::isSpace(text[i - 1].unicode()))) return true;
    }
    return false;
}

// Trims first, so that runs at either end vanish instead of turning into a wide space. A run
// matched inside the title becomes U+3000.
QString cleanTitle(const QString& title) {
    QString text = RuleValue::trimmed(title);
    if (!mayHoldLargeSpace(text)) return text;
    return APIConst::largeSpaceRegExp().replace(text, QStringLiteral("\u3000"), true);
}

// Turns the single text of a detail field into the list that SearchItem holds. Null gives an empty
// list, and a text without a match comes back as one entry.
QStringList splitLargeSpace(const Text& text) {
    QStringList out;
    if (!text) return out;
    qsizetype last = 0;
    for (const auto& match : APIConst::largeSpaceRegExp().findAll(*text)) {
        out << text->mid(last, match.start() - last);
        last = match.end();
    }
    // The rest after the last match. Empty pieces, from matches at an end or side by side, are
    // removed next.
    out << text->mid(last);
    out.removeAll(QString());
    return out;
}

// Names the fields that listItems reads. Their order in ListSpec::order is the order of
// evaluation, which script steps can notice because the fields of an item share one session.
enum class ItemField { Author, Tags, Title, Cover, DetailUrl, LastChapter, Desc };

struct ListSpec {
    // Combined with a field's suffix for error messages: "searchRule" and ".list" give
    // "searchRule.list".
    QString prefix;   // of the labels
    // Includes the dot: ".authors" for search, ".author" for discover and recommend.
    QString authors;  // the author label's own name
    std::vector<ItemField> order;
};

// The rules common to the search, discover and recommend sections, so that listItems needn't know
// the section's type.
struct ListRules {
    Text list, title, author, cover, tags, desc, lastChapter, detailUrl;
};

// Body, rules and spec are taken by value, since a coroutine's frame must own what it uses after a
// suspension. `session` and `site` are pointers, which the caller keeps alive by awaiting the
// result.
Task<std::vector<SearchItem>> listItems(const JsSession* session, const SiteRule* site, QString body, ListRules rules,
                                        ListSpec spec, QString sourceUrl) {
    std::vector<SearchItem> items;
    AnalyzerManager page(co_await bodyJson(body), session, site);
    // An error in the list rule reaches the caller and ends the operation. Errors in the field
    // rules below are logged, and the item is kept with what the field had.
    Json elements = co_await page.getElements(rules.list, spec.prefix + QStringLiteral(".list"));
    items.reserve(elements.size());  // a work is large: growing by doubling would hold half as many again
    Turns turns(session);
    for (Json& element : elements) {
        co_await turns.maybeYield();
        AnalyzerManager item(std::move(element), session, site);  // each element goes with its work
        SearchItem fields;
        QString detailUrl;
        // A field missing from the order keeps its default, as lastChapter does for recommend.
        for (const ItemField field : spec.order) {
            switch (field) {
                case ItemField::Author:
                    fields.author = co_await item.getStringList(rules.author, spec.prefix + spec.authors);
                    break;
                case ItemField::Tags:
                    fields.tags = co_await item.getStringList(rules.tags, spec.prefix + QStringLiteral(".tags"));
                    break;
                case ItemField::Title:
                    fields.name =
                        cleanTitle(co_await item.getString(rules.title, spec.prefix + QStringLiteral(".title")));
                    break;
                case ItemField::Cover:
                    fields.cover = AnalyzeUrl::urlFix(
                        co_await item.getString(rules.cover, spec.prefix + QStringLiteral(".cover")), hostOf(*site));
                    break;
                case ItemField::DetailUrl:
                    detailUrl = APIFromRule::matchFirsttUrl(
                        co_await item.getString(rules.detailUrl, spec.prefix + QStringLiteral(".detailUrl")));
                    break;
                case ItemField::LastChapter:
                    fields.lastChapter =
                        co_await item.getString(rules.lastChapter, spec.prefix + QStringLiteral(".lastChapter"));
                    break;
                case ItemField::Desc:
                    fields.description = co_await item.getString(rules.desc, spec.prefix + QStringLiteral(".desc"));
                    break;
            }
        }
        fields.url = detailUrl;
        fields.searchUrl = sourceUrl;
        fields.siteName = site->siteName.value_or(QString());
        fields.siteId = site->siteId;
        fields.siteType = site->siteType;
        fields.switchNetworkAdapter = site->switchNetworkAdapter;
        items.push_back(SearchItem::create(std::move(fields)));
    }
    co_return items;
}

// What search and recommend share: paging by the section's nextUrl, the last address, the redirect case.
struct ListOperation {
    // Search uses its requestUrl rule as the key and recommend a fixed word, so the two sections
    // of a site don't overwrite each other's next address unless that rule is the same word.
    // Discover isn't paged and leaves it empty.
    QString pagingKey;
    QString requestUrl;
    Text nextUrlRule;
    // Script source that sets `params` and `config`; it runs before the address is worked out.
    QString preamble;
    Values values;
    bool trim = true;
    bool allRedirects = true;
    // When false, the remembered addresses are neither read nor written and an empty requestUrl
    // doesn't end the run early.
    bool paged = true;
    ListRules rules;
    ListSpec spec;
    // When the list is empty and the page was a redirect, the redirect's target is read as the
    // detail page of a single work.
    bool redirectToDetail = false;
};

// `site` is a copy in this coroutine's frame: the session's helpers and the managers below point
// to it, so it has to outlive them.
Task<WorksResult> runList(SiteRule site, ListOperation op, int pageIndex, std::shared_ptr<OperationControl> control) {
    const QString siteId = site.siteId.value_or(QString());
    QString address = op.requestUrl;
    if (op.paged && pageIndex > 1 && op.nextUrlRule) {
        // From page 2 on, a nextUrl rule replaces the section's own address with the one stored by
        // the page before. Nothing stored means there is no further page, which gives an empty
        // list and not an error.
        address = APIFromRule::nextUrl(siteId, op.pagingKey).value_or(QString());
        if (address.isEmpty()) co_return emptyWorks();
    }
    if (op.paged && address.isEmpty()) co_return emptyWorks();
    // A later page's address came from a page: it is filled but never run.
    const bool fromRule = !(op.paged && pageIndex > 1 && op.nextUrlRule);

    JsSession session = JsEnginePool::instance().getEngine(site);
    // Lets Turns learn through the session that the operation was stopped.
    session.setControl(control);
    co_await session.evaluate(op.preamble, false);
    const Json requested = co_await addressOf(&session, address, fromRule, op.values, op.trim,
                                              op.spec.prefix + QStringLiteral(".requestUrl"));
    Fetched page = co_await fetch(&session, requested, site, op.allRedirects, true);
    if (page.empty) co_return emptyWorks();
    const QString sourceUrl = page.redirected ? QString() : page.response.request.url.toString();

    if (op.paged) {
        // Recorded once a page has arrived, so a failed request or an empty page leaves the old
        // value. The next search or recommend call shows it to scripts as params.lastInfo.
        paging().lastInfo[siteId] = JsonText::dumpQ(requested);
        std::optional<QString> next;
        if (op.nextUrlRule) {
            AnalyzerManager manager(co_await bodyJson(page.body), &session, &site);
            next = co_await manager.getString(op.nextUrlRule, op.spec.prefix + QStringLiteral(".nextUrl"));
        }
        // Stored even when null, so that an address from an earlier run can't be taken for the
        // next page. This happens before the items are read: if the list rule then fails, the next
        // address is already in place.
        APIFromRule::setNextUrl(siteId, op.pagingKey, next);
    }

    WorksResult result;
    result.request = page.request;
    result.response = page.response_;
    result.data = co_await listItems(&session, &site, page.body, op.rules, op.spec, sourceUrl);
    // A site may answer a search with one exact hit by redirecting straight to its page. The
    // detail rules are then run on the Location address and the answer becomes the only item,
    // marked isRedirectToDetail.
    if (result.data->empty() && op.redirectToDetail && page.redirected) {
        const QString location = page.response.header(u"location").value_or(QString());
        if (!location.isEmpty()) {
            SearchItem target = SearchItem::create(SearchItem{.url = location});
            const DetailResult detail = co_await APIFromRule(site).detail(target.toJsonParse());
            if (detail.data) {
                SearchItem fields;
                fields.url = detail.data->detailUrl;
                fields.name = detail.data->title;
                fields.description = detail.data->desc;
                fields.tags = splitLargeSpace(detail.data->tags);
                fields.author = splitLargeSpace(detail.data->author);
                fields.cover = detail.data->cover;
                fields.siteName = site.siteName.value_or(QString());
                fields.siteId = site.siteId;
                fields.siteType = site.siteType;
                fields.switchNetworkAdapter = site.switchNetworkAdapter;
                fields.isRedirectToDetail = true;
                result.data->push_back(SearchItem::create(std::move(fields)));
            }
        }
    }
    co_return result;
}

// Gives script source for the right side of "params.lastInfo = ": the JSON of the last requested
// address, or undefined when the site has none yet.
QString lastInfoText(const QString& siteId) {
    const auto found = paging().lastInfo.find(siteId);
    return found == paging().lastInfo.end() ? QStringLiteral("undefined") : *found;
}

template <class Section>
ListRules listRules(const Section& section) {
    ListRules rules;
    rules.list = section.list;
    rules.title = section.title;
    rules.author = section.author;
    rules.cover = section.cover;
    rules.tags = section.tags;
    rules.desc = section.desc;
    rules.detailUrl = section.detailUrl;
    // Compiled in only for section types that have the field; for others the rule stays null.
    if constexpr (requires { section.lastChapter; }) rules.lastChapter = section.lastChapter;
    return rules;
}

// Reads one work's page. `query` describes the work and is shown to scripts as params.queryInfo.
Task<DetailResult> runDetail(SiteRule site, Json query, std::shared_ptr<OperationControl> control) {
    if (!site.detailRule) co_return DetailResult{};
    const DetailRule rule = *site.detailRule;
    JsSession session = JsEnginePool::instance().getEngine(site);
    session.setControl(control);
    const auto blank = [](const Text& text) { return !text || text->isEmpty(); };
    // Without a debug value, a rule set that has none of these fields ends here and no request is
    // sent. The title rule is not among those checked. Any debug value other than null skips the
    // test.
    if (!query.contains("debug") || query["debug"].is_null()) {
        if (blank(rule.cover) && blank(rule.desc) && blank(rule.author) && blank(rule.url) && blank(rule.tags) &&
            blank(rule.jsParse))
            co_return DetailResult{};
    }
    const QString detailUrl = query.contains("detailUrl") && query["detailUrl"].is_string()
                                  ? QString::fromStdString(query["detailUrl"].get<std::string>())
                                  : QString();
    // Decides whether the address may run as a script: the rule's own may, the detailUrl from the
    // query may not.
    const bool ownAddress = !blank(rule.requestUrl);
    const QString address = ownAddress ? *rule.requestUrl : detailUrl;
    // `result` starts as the detail address, and fetch is called below without setResult, so it
    // does not replace that with the page's body.
    QString preamble = QStringLiteral("var params = {};var config = {};var result = ") + jsonOf(detailUrl) + u';' +
                       configLines(site) + QStringLiteral("params.queryInfo = ") + JsonText::dumpQ(query) +
                       QStringLiteral(";1+1");
    co_await session.evaluate(preamble, false);
    const Json requested =
        co_await addressOf(&session, address, ownAddress,
                           {{QStringLiteral("$result"), detailUrl}, {QStringLiteral("$host"), hostOf(site)}}, false,
                           QStringLiteral("detailRule.requestUrl"));
    // A script address that returns null means there is nothing to request.
    if (requested.is_null()) co_return DetailResult{};
    const Fetched page = co_await fetch(&session, requested, site, true, false);
    if (page.empty) co_return DetailResult{};

    AnalyzerManager manager(co_await bodyJson(page.body), &session, &site);
    DetailItem item;
    // Blank rules are skipped, which leaves the field unset instead of giving it an empty text.
    if (!blank(rule.title)) item.title = co_await manager.getString(rule.title, QStringLiteral("detailRule.title"));
    if (!blank(rule.author)) item.author = co_await manager.getString(rule.author, QStringLiteral("detailRule.author"));
    if (!blank(rule.desc)) item.desc = co_await manager.getString(rule.desc, QStringLiteral("detailRule.desc"));
    if (!blank(rule.cover))
        item.cover = AnalyzeUrl::urlFix(co_await manager.getString(rule.cover, QStringLiteral("detailRule.cover")),
                                        hostOf(site));
    if (!blank(rule.tags)) item.tags = co_await manager.getString(rule.tags, QStringLiteral("detailRule.tags"));
    if (!blank(rule.url)) item.detailUrl = co_await manager.getString(rule.url, QStringLiteral("detailRule.url"));
    DetailResult result;
    result.data = std::move(item);
    result.request = page.request;
    result.response = page.response_;
    co_return result;
}

// The page loop that chapter and content share.
struct PagedSection {
    bool isChapter = true;
    Text requestUrl, nextUrl, moreKeys;
    // chapter
    ChapterRule chapter;
    // content
    ContentRule content;
};

struct PageWork {
    std::vector<ChapterItem> chapters;
    QStringList texts;
};

// Appends the chapters of one page to `result`, which already holds those of earlier pages. False
// means that the page had no list, or no roads, and makes runPages stop.
Task<bool> chapterPage(const JsSession* session, const SiteRule* site, QString body, ChapterRule rule,
                       std::vector<ChapterItem>* result) {
    AnalyzerManager page(co_await bodyJson(body), session, site);
    // A feed's titles are HTML (RSS titles and Atom's type="html"): its articles are named by their text.
    const bool feed = site->siteType == SiteType::rss;
    const auto chapterOf = [feed](QString name, QString time, QString url) {
        ChapterItem chapter;
        chapter.name = cleanTitle(feed ? HtmlEntities::plainText(name) : name);
        chapter.time = std::move(time);
        chapter.url = APIFromRule::matchFirsttUrl(url);
        return chapter;
    };
    // Without a roads rule the page is one flat list, and its chapters carry no road name or
    // index.
    if (!rule.roads || rule.roads->isEmpty()) {
        Json elements = co_await page.getElements(rule.list, QStringLiteral("chapterRule.list"));
        if (elements.empty()) co_return false;
        result->reserve(result->size() + elements.size());
        Turns turns(session);
        for (Json& element : elements) {
            co_await turns.maybeYield();
            AnalyzerManager item(std::move(element), session, site);
            QString name = co_await item.getString(rule.title, QStringLiteral("chapterRule.title"));
            QString url = co_await item.getString(rule.url, QStringLiteral("chapterRule.url"));
            QString time = co_await item.getString(rule.updateTime, QStringLiteral("chapterRule.updateTime"));
            result->push_back(chapterOf(std::move(name), std::move(time), std::move(url)));
        }
        co_return true;
    }
    const Json roads = co_await page.getElements(rule.roads, QStringLiteral("chapterRule.roads"));
    if (roads.empty()) co_return false;
    for (size_t j = 0; j < roads.size(); ++j) {
        // Set before the road's rules run, so that their scripts can read it; it counts from 0 on
        // every page.
        co_await session->evaluate(QStringLiteral("params.roadIndex = %1;").arg(j), false);
        AnalyzerManager road(roads[j], session, site);
        Text nameRule = rule.roadName;
        if (nameRule) nameRule->replace(QStringLiteral("$roadIndex"), QString::number(j));
        const QString roadName = co_await road.getString(nameRule, QStringLiteral("chapterRule.roadName"));
        const Json elements = co_await road.getElements(rule.list, QStringLiteral("chapterRule.list"));
        // The first road without chapters ends the walk, and the roads after it are not read.
        if (elements.empty()) break;
        // Positions of the chapters already held under the same road name, usually from earlier
        // pages. New ones join that group and take over its roadIndex, so one road spread over
        // several pages stays together.
        std::vector<size_t> earlier;
        for (size_t i = 0; i < result->size(); ++i)
            if ((*result)[i].roadName.value_or(QString()) == roadName) earlier.push_back(i);
        std::int64_t roadIndex = std::int64_t(j);
        if (!earlier.empty()) roadIndex = (*result)[earlier.front()].roadIndex.value_or(0);
        Turns turns(session);
        for (size_t k = 0; k < elements.size(); ++k) {
            co_await turns.maybeYield();
            AnalyzerManager item(elements[k], session, site);
            QString name = co_await item.getString(rule.title, QStringLiteral("chapterRule.title"));
            QString time = co_await item.getString(rule.updateTime, QStringLiteral("chapterRule.updateTime"));
            QString url = co_await item.getString(rule.url, QStringLiteral("chapterRule.url"));
            ChapterItem chapter = chapterOf(std::move(name), std::move(time), std::move(url));
            chapter.roadName = roadName;
            chapter.roadIndex = roadIndex;
            chapter.maxRoadCount = std::int64_t(roads.size());
            // Inserts behind the last chapter of the group, in page order. With A1, A2, B1 held
            // and two more for A, earlier.back() is 1, so they go to positions 2 and 3: A1, A2,
            // A3, A4, B1. The stored positions stay valid because insertions happen behind them.
            if (earlier.empty())
                result->push_back(std::move(chapter));
            else
                result->insert(result->begin() + std::ptrdiff_t(earlier.back() + 1 + k), std::move(chapter));
        }
    }
    co_return true;
}

// Appends the texts of one page; false means it had none and ends the paging.
Task<bool> contentPage(const JsSession* session, const SiteRule* site, QString body, ContentRule rule,
                       QStringList* result) {
    AnalyzerManager page(co_await bodyJson(body), session, site);
    QStringList texts = co_await page.getStringList(rule.content, QStringLiteral("contentRule.content"));
    // Joined and trimmed for the test only: a page that yields nothing but white space counts as
    // having no content, while accepted texts are added untrimmed.
    if (!texts.isEmpty() && !RuleValue::trimmed(texts.join(QString())).isEmpty()) {
        *result << texts;
        co_return true;
    }
    static const EcmaRegex absolute(QStringLiteral("^(http|https)://"));
    if (site->siteType.value_or(-1) != 0 && (!rule.content || rule.content->isEmpty()) && absolute.find(body)) {
        texts << body;
        *result << texts;
        co_return true;
    }
    co_return false;
}

// Reads pages until one of the breaks below and gathers them in `data`. T and isChapter must
// agree, and the matching rule section must exist, because it is dereferenced unchecked: chapter()
// and content() test it first.
template <class T>
Task<RuleResult<T>> runPages(SiteRule site, Json query, std::optional<double> checkMaxPage, bool isChapter,
                             std::shared_ptr<OperationControl> control) {
    RuleResult<T> result;
    const Text requestUrl = isChapter ? site.chapterRule->requestUrl : site.contentRule->requestUrl;
    const Text nextRule = isChapter ? site.chapterRule->nextUrl : site.contentRule->nextUrl;
    const Text moreKeys = isChapter ? site.chapterRule->moreKeys : site.contentRule->moreKeys;
    JsSession session = JsEnginePool::instance().getEngine(site);
    session.setControl(control);
    // The query holds the base address under a different name in each case: a work's detailUrl for
    // its chapters, a chapter's url for its content.
    const char* baseKey = isChapter ? "detailUrl" : "url";
    const QString base = query.contains(baseKey) && query[baseKey].is_string()
                             ? QString::fromStdString(query[baseKey].get<std::string>())
                             : QString();
    const bool ownAddress = requestUrl && !requestUrl->isEmpty();
    const QString address = ownAddress ? *requestUrl : base;

    // Anything but a JSON object is refused, because contains() and the maxPage lookup below need
    // one.
    const QString moreText = moreKeys && !moreKeys->isEmpty() ? *moreKeys : QStringLiteral("{}");
    const Json more = JsonText::parse(moreText);
    if (!more.is_object()) throw std::runtime_error("moreKeys 须为 JSON 对象");
    // Scripts get the JSON as text, not as an object. "1+1;" is a harmless filler statement when
    // there are no keys.
    const QString moreStatement =
        more.empty() ? QStringLiteral("1+1;") : QStringLiteral("config.moreKeys = ") + jsonOf(moreText) + u';';
    const QString preamble = QStringLiteral("var params = {};\nvar config = {};\nvar result = ") + jsonOf(base) +
                             QStringLiteral(";\n") + moreStatement + u'\n' + configLines(site) +
                             QStringLiteral("params.queryInfo = ") + JsonText::dumpQ(query) + QStringLiteral(";1+1\n");
    co_await session.evaluate(preamble, false);

    // The caller's limit wins over maxPage from moreKeys. A maxPage of null counts as absent;
    // another value that is no number throws.
    std::optional<double> limit = checkMaxPage;
    if (!limit && more.contains("maxPage") && !more["maxPage"].is_null()) {
        if (!more["maxPage"].is_number()) throw std::runtime_error("maxPage 须为数字");
        limit = more["maxPage"].get<double>();
    }
    // Tells whether the address fits the page pattern. Without a nextUrl rule, only such an
    // address is requested again for later pages.
    const bool pagesItself = bool(APIConst::pagePattern().find(address));

    T data{};
    QSet<QString> seen;
    std::optional<QString> next;
    // Page 1 uses the section's address or the base address. Later pages use the address found on
    // the page before if there is a nextUrl rule; otherwise they repeat the first address with a
    // new page index, which also needs a limit, since nothing else would say where to end.
    for (int i = 1;; ++i) {
        QString pageAddress;
        bool fromRule = ownAddress;
        if (i == 1) {
            pageAddress = address;
        } else if (nextRule) {
            if (!next || next->isEmpty()) break;
            pageAddress = *next;
            // This address came from a page, so it is filled but not run as a script.
            fromRule = false;
        } else {
            if (!pagesItself || !limit) break;
            pageAddress = address;
        }
        // The limit may be a fraction: 2.5 allows pages 1 and 2. A limit of 0 stops before the
        // first request.
        if (limit && i > *limit) break;
        if (pageAddress.isEmpty()) break;
        // Has to precede addressOf, since an "@js:" address may compute itself from
        // params.pageIndex.
        co_await session.evaluate(QStringLiteral("params.pageIndex = %1").arg(i));
        const Json requested = co_await addressOf(
            &session, pageAddress, fromRule,
            {{QStringLiteral("$result"), base},
             {QStringLiteral("$host"), hostOf(site)},
             {QStringLiteral("$pageIndex"), QString::number(i)}},
            false, isChapter ? QStringLiteral("chapterRule.requestUrl") : QStringLiteral("contentRule.requestUrl"));
        Fetched page = co_await fetch(&session, requested, site, true, true);
        if (page.empty) break;
        // Identifies the page by address and request body, so POST pages at one address differ by
        // their bodies. A missing body adds null and a body of that text adds "null" with quotes.
        // A redirected page keeps the empty key, so a second one ends the loop.
        QString key;
        if (!page.redirected) {
            const RequestOptions& request = page.response.request;
            key = APIFromRule::getRealUri(page.response) +
                  (request.hasBody() ? jsonOf(request.bodyText()) : QStringLiteral("null"));
            if (isChapter) result.lastPageUrl = APIFromRule::getRealUri(page.response);
        }
        // Guards against next links that lead in a circle. The repeated page is dropped before its
        // request and response are stored, so the result still describes the last page that was
        // used.
        if (seen.contains(key)) {
            debugLog().addWarn(isChapter ? QStringLiteral("章节URL重复!停止下一页")
                                         : QStringLiteral("正文URL重复!停止下一页"));
            break;
        }
        seen.insert(key);
        result.request = page.request;
        result.response = page.response_;
        // Cleared so that an address from the page before can't be used twice.
        next.reset();
        if (nextRule) {
            AnalyzerManager manager(co_await bodyJson(page.body), &session, &site);
            next = co_await manager.getString(
                nextRule, isChapter ? QStringLiteral("chapterRule.nextUrl") : QStringLiteral("contentRule.nextUrl"));
        }
        bool more = false;
        // Chosen at compile time, because `data` has a different type in each case and the other
        // call would not compile.
        if constexpr (std::is_same_v<T, std::vector<ChapterItem>>)
            more = co_await chapterPage(&session, &site, page.body, *site.chapterRule, &data);
        else
            more = co_await contentPage(&session, &site, page.body, *site.contentRule, &data);
        // The break keeps what earlier pages gave. An exception, such as one from the chapter list
        // rule, leaves the function and those pages are lost with it.
        if (!more) break;
    }
    result.data = std::move(data);
    co_return result;
}

}  // namespace

// Refusing a rule without siteId here is what lets search and recommend dereference it unchecked.
APIFromRule::APIFromRule(SiteRule rule) : _site(std::move(rule)) {
    if (!_site.siteId) throw SiteRuleError("规则没有 siteId");
}

// Returns a new control on each call when none was set. Callers therefore fetch it once and give
// the same one to the run and to its wrapper.
std::shared_ptr<OperationControl> APIFromRule::control() const {
    return _control ? _control : std::make_shared<OperationControl>();
}

std::optional<QString> APIFromRule::nextUrl(const QString& siteId, const QString& key) {
    const auto found = paging().nextUrls.find(pagingKey(siteId, key));
    return found == paging().nextUrls.end() ? std::nullopt : *found;
}

void APIFromRule::setNextUrl(const QString& siteId, const QString& key, std::optional<QString> url) {
    paging().nextUrls.insert(pagingKey(siteId, key), url);
}

// Prefers the redirect's location, but only while the request's address is still the original one;
// otherwise that address is returned as it is.
QString APIFromRule::getRealUri(const HttpResponse& response) {
    QString address = response.request.url.toString();
    const RequestOptions& request = response.request;
    if (request.location && request.originalUrl && request.originalUrl->toString() == address)
        return request.location->toString();
    return address;
}

// Returns the request and the response as JSON texts, in this order. A status above 399 shows a
// toast but doesn't stop anything: the error page is described like any other.
std::pair<QString, QString> APIFromRule::makeResquestInfo(const HttpResponse& response, const QString& body) {
    if (response.statusCode > 399)
        Utils::toast(Utils::getHttpStatusDescription(response.statusCode),
                     {.durationMs = 5000, .align = ToastAlign::Center, .offset = 0});
    Json headers = Json::object();
    for (const auto& [name, value] : response.request.headers) headers[name.toStdString()] = value.toStdString();
    Json request = Json::object();
    request["url"] = getRealUri(response).toStdString();
    request["headers"] = std::move(headers);
    request["method"] = response.request.method.toStdString();
    Json answered = Json::object();
    for (const auto& [name, value] : AnalyzeUrl::joinedHeaders(response.headers))
        answered[name.toStdString()] = value.toStdString();
    Json described = Json::object();
    described["body"] = body.toStdString();
    described["headers"] = std::move(answered);
    // A status of 0 is shown to scripts as null.
    described["statusCode"] = response.statusCode ? Json(response.statusCode) : Json();
    return {JsonText::dumpQ(request), JsonText::dumpQ(described)};
}

// Not a coroutine itself: the script text and the operation are built during the call, and the
// task then holds copies of the site rule and the operation, so it doesn't depend on this object.
Task<WorksResult> APIFromRule::search(QString keyWord, int pageIndex, QString statement) const {
    if (!_site.searchRule) return []() -> Task<WorksResult> { co_return emptyWorks(); }();
    const SearchRule& section = *_site.searchRule;
    const QString siteId = *_site.siteId;
    // A new search must not see the last address of the one before. This has to precede
    // lastInfoText below, which then gives undefined.
    if (pageIndex <= 1) paging().lastInfo.remove(siteId);
    ListOperation op;
    op.pagingKey = section.requestUrl.value_or(QString());
    op.requestUrl = op.pagingKey;
    op.nextUrlRule = section.nextUrl;
    // `statement` goes in as script source, after `params` is filled and before the config lines.
    op.preamble = QStringLiteral("var params = {};\nvar config = {};\nparams.keyWord = ") + jsonOf(keyWord) +
                  QStringLiteral(";\nparams.pageIndex = ") + QString::number(pageIndex) +
                  QStringLiteral(";\nparams.lastInfo = ") + lastInfoText(siteId) + QStringLiteral(";\n") + statement +
                  u'\n' + configLines(_site);
    op.values = {{QStringLiteral("$keyWord"), keyWord},
                 {QStringLiteral("$pageIndex"), QString::number(pageIndex)},
                 {QStringLiteral("$host"), hostOf(_site)}};
    op.rules = listRules(section);
    op.spec = {QStringLiteral("searchRule"),
               QStringLiteral(".authors"),
               {ItemField::Author, ItemField::Tags, ItemField::Title, ItemField::Cover, ItemField::DetailUrl,
                ItemField::LastChapter, ItemField::Desc}};
    op.redirectToDetail = true;
    const auto bound = control();
    return OperationControl::run(runList(_site, std::move(op), pageIndex, bound), bound);
}

// Takes the section from the caller, since a site can have several; the site's own discoverRules
// are only checked for presence.
Task<WorksResult> APIFromRule::discover(DiscoverOptions options, SearchRule section, int pageIndex) const {
    if (!_site.discoverRules) return []() -> Task<WorksResult> { co_return WorksResult{}; }();
    ListOperation op;
    op.requestUrl = section.requestUrl.value_or(QString());
    // The page number reaches the address through $pageIndex or params.pageIndex alone, and no
    // next address is remembered.
    op.paged = false;
    op.trim = false;
    op.allRedirects = false;
    Json filters = Json::object();
    // A filter without a value is passed as null, so a script can still see its key.
    for (const auto& [key, value] : options.filters)
        filters[key.toStdString()] = value ? Json(value->toStdString()) : Json();
    const bool filtered = !filters.empty();
    op.preamble =
        QStringLiteral("var params = {};\nvar config = {};\nparams.pageIndex = ") + QString::number(pageIndex) +
        QStringLiteral(";\nparams.tabIndex = ") + QString::number(options.tabIndex) + QStringLiteral(";\n") +
        configLines(_site) +
        (filtered ? QStringLiteral("params.filters = ") + JsonText::dumpQ(filters) + u';' : QStringLiteral("1+1;")) +
        u'\n';
    // There is no keyword here, so the placeholder is filled with the text "null".
    op.values = {{QStringLiteral("$keyWord"), QStringLiteral("null")},
                 {QStringLiteral("$pageIndex"), QString::number(pageIndex)},
                 {QStringLiteral("$host"), hostOf(_site)}};
    op.rules = listRules(section);
    op.spec = {QStringLiteral("discoverRule"),
               QStringLiteral(".author"),
               {ItemField::Author, ItemField::Tags, ItemField::Cover, ItemField::Title, ItemField::DetailUrl,
                ItemField::LastChapter, ItemField::Desc}};
    const auto bound = control();
    return OperationControl::run(runList(_site, std::move(op), pageIndex, bound), bound);
}

// Works like search, with a keyword that may be missing; scripts then see it as an empty string.
Task<WorksResult> APIFromRule::recommend(std::optional<QString> keyWord, int pageIndex) const {
    if (!_site.recommendRule) return []() -> Task<WorksResult> { co_return emptyWorks(); }();
    const RecommendRule& section = *_site.recommendRule;
    const QString siteId = *_site.siteId;
    if (pageIndex <= 1) paging().lastInfo.remove(siteId);
    ListOperation op;
    op.pagingKey = QStringLiteral("recommend");
    op.requestUrl = section.requestUrl.value_or(QString());
    op.nextUrlRule = section.nextUrl;
    op.preamble = QStringLiteral("var params = {};\nvar config = {};\nparams.keyWord = ") +
                  jsonOf(keyWord.value_or(QString())) + QStringLiteral(";\nparams.pageIndex = ") +
                  QString::number(pageIndex) + QStringLiteral(";\nparams.lastInfo = ") + lastInfoText(siteId) +
                  QStringLiteral(";\n") + configLines(_site);
    // $keyWord is not among the values, so it would stay in the address as written; an "@js:"
    // address can read params.keyWord.
    op.values = {{QStringLiteral("$pageIndex"), QString::number(pageIndex)}, {QStringLiteral("$host"), hostOf(_site)}};
    op.rules = listRules(section);
    op.spec = {QStringLiteral("recommendRule"),
               QStringLiteral(".author"),
               {ItemField::Author, ItemField::Tags, ItemField::Title, ItemField::Cover, ItemField::DetailUrl,
                ItemField::Desc}};
    const auto bound = control();
    return OperationControl::run(runList(_site, std::move(op), pageIndex, bound), bound);
}

// Needs no test for a missing detail rule, because runDetail returns an empty result for it.
Task<DetailResult> APIFromRule::detail(Json query) const {
    const auto bound = control();
    return OperationControl::run(runDetail(_site, std::move(query), bound), bound);
}

// Without a chapter rule the answer is a default result and no request is made. checkMaxPage, when
// given, overrides the rule's own maxPage.
Task<ChaptersResult> APIFromRule::chapter(Json query, std::optional<double> checkMaxPage) const {
    if (!_site.chapterRule) return []() -> Task<ChaptersResult> { co_return ChaptersResult{}; }();
    const auto bound = control();
    return OperationControl::run(runPages<std::vector<ChapterItem>>(_site, std::move(query), checkMaxPage, true, bound),
                                 bound);
}

Task<ContentResult> APIFromRule::content(Json query, std::optional<double> checkMaxPage) const {
    if (!_site.contentRule) return []() -> Task<ContentResult> { co_return ContentResult{}; }();
    const auto bound = control();
    return OperationControl::run(runPages<QStringList>(_site, std::move(query), checkMaxPage, false, bound), bound);
}
