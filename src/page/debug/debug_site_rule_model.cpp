/*
 * Runs one step of a site rule for the debugger and keeps the texts its panes show. init builds
 * the rule's API and proposes parameters as JSON text; request empties the old output and starts
 * runStep, which parses that text, calls the API and fills the response, result and protocol
 * panes. Steps hand over their work through the shared parameter object: search and discover leave
 * "queryInfo", detail leaves "detail" and chapter leaves "chapter", from which init of a later
 * step takes its proposal. Call init before request, as no request goes out without the API.
 */
#include "page/debug/debug_site_rule_model.h"

#include "api/script/js_engine.h"
#include "model/more_keys.h"
#include "utils/debug_log.h"
#include "utils/http_log.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace {

// Put in front of a result when the step added errors to the debug log. It ends with a line break,
// so what follows starts on its own line.
const QString errorNote = QStringLiteral("有错误呦! 请检查log日志\n");
const QString nothingParsed = QStringLiteral("解析为空");
const QString noResponse = QStringLiteral("响应为空");

// A step that lacks what it needs ends with a toast and no request.
class MissingValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The script that hands the chosen filters to the rule. Without filters it is an expression that
// assigns nothing, so params.filters is left alone.
QString filtersScript(const Json& filters) {
    if (!filters.is_object() || filters.empty()) return QStringLiteral("1+1");
    return QStringLiteral("params.filters = ") + JsonText::dumpQ(filters) + u';';
}

// Filters as key and text pairs: strings go over without quotes, null becomes an empty Text, and
// other values become their JSON text, so the number 3 gives "3". Anything but an object gives no
// pairs.
SelectedFilters selectedOf(const Json& filters) {
    SelectedFilters out;
    if (!filters.is_object()) return out;
    for (const auto& [key, value] : filters.items())
        out.emplace_back(QString::fromStdString(key), value.is_string()
                                                          ? Text(QString::fromStdString(value.get<std::string>()))
                                                      : value.is_null() ? Text()
                                                                        : Text(JsonText::dumpQ(value)));
    return out;
}

// True for a string of at least one character. A missing key, null, a number or a value that is no
// object gives false, so callers may read the string without a further check.
bool hasText(const Json& object, const char* key) {
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get<std::string>().empty();
}

Json worksList(const std::vector<SearchItem>& works, const QString& note) {
    Json list = Json::array();
    for (const SearchItem& work : works) list.push_back(work.toJsonParse());
    Json shown = Json::object();
    if (!note.isEmpty()) shown["debugError"] = note.toStdString();
    shown["itemLength"] = works.size();
    shown["list"] = std::move(list);
    return shown;
}

}  // namespace

// A type outside the steps falls back to Search. A given parameter object is shared, not copied,
// so what this step stores is seen by the other holders; a null pointer gets an object of its own.
DebugSiteRuleModel::DebugSiteRuleModel(SiteRule siteRule, int type, DebugParams params, QObject* parent)
    : QObject(parent),
      _siteRule(std::move(siteRule)),
      _step(type >= 0 && type <= int(DebugStep::Content) ? DebugStep(type) : DebugStep::Search),
      _params(params ? std::move(params) : std::make_shared<Json>(Json::object())) {
    // Storing by key throws on an array or a string, so any other kind of value gives way to an
    // empty object, for the other holders too.
    if (!_params->is_object()) *_params = Json::object();
}

namespace {
// Debuggers whose pages stand: a page that closes records no more, one opened meanwhile goes on recording.
int& openDebuggers() {
    static int count = 0;
    return count;
}
}  // namespace

DebugSiteRuleModel::~DebugSiteRuleModel() {
    // Counts down only if init counted up. With two debuggers standing, the first to close leaves
    // 1 and the log stays open; the second leaves 0 and closes it.
    if (_recording) debugLog().open = --openDebuggers() > 0;
}

// A copy of the value, or null if the key is absent, so callers test for null and not for
// presence.
Json DebugSiteRuleModel::param(const char* key) const {
    const auto found = _params->find(key);
    return found == _params->end() ? Json() : *found;
}

void DebugSiteRuleModel::store(const char* key, Json value) { (*_params)[key] = std::move(value); }

void DebugSiteRuleModel::init() {
    // A repeated init of the same object must not count twice, or the log would stay open after
    // the object is gone.
    if (!_recording) ++openDebuggers();
    _recording = true;
    debugLog().open = true;
    try {
        // A fresh engine for the rule as edited: the pool makes one whenever the scripts differ.
        _api.emplace(_siteRule);
        Json shown = Json::object();
        // A missing rule or missing filter text counts as empty text; the "filters" key is then
        // proposed only if something comes out.
        const auto filtersOf = [](const std::optional<SearchRule>& rule) {
            return filtersObject(convertFilters(rule ? rule->moreKeys.value_or(QString()) : QString()));
        };
        switch (_step) {
            case DebugStep::Search: {
                shown["keyWord"] = "都市";
                shown["pageIndex"] = 1;
                if (Json filters = filtersOf(_siteRule.searchRule); !filters.empty()) shown["filters"] = filters;
                break;
            }
            case DebugStep::Discover: {
                const Json index = param("discoverIndex");
                if (!index.is_number_integer()) throw std::runtime_error("discoverIndex 不是整数");
                const int at = index.get<int>();
                // With three discover pages, 0 to 2 are valid. The throw ends in the toast below
                // and leaves the parameter text as it was.
                if (!_siteRule.discoverRules || at < 0 || at >= int(_siteRule.discoverRules->size()))
                    throw std::runtime_error("没有这个发现页");
                _discoverIndex = at;
                // Kept for runStep, which passes it to the API; a page without a search rule gets
                // an empty one.
                _discoverRule = (*_siteRule.discoverRules)[size_t(at)].searchRule.value_or(SearchRule{});
                shown["pageIndex"] = 1;
                if (Json filters = filtersOf(_discoverRule); !filters.empty()) shown["filters"] = filters;
                break;
            }
            case DebugStep::Recommend: {
                const Json chapter = param("chapter");
                // The chapter's address serves as the keyword; without a chapter it is an empty
                // string, which this step accepts.
                shown["keyWord"] = hasText(chapter, "url") ? chapter["url"] : Json("");
                shown["pageIndex"] = 1;
                break;
            }
            case DebugStep::Detail: shown["queryInfo"] = param("queryInfo"); break;
            case DebugStep::Chapter: {
                // The result of the detail step is preferred, as it carries more than the search
                // hit; the hit stands in when detail has not run.
                Json work = param("detail");
                if (work.is_null()) work = param("queryInfo");
                shown["queryInfo"] = work.is_null() ? Json::object() : work;
                break;
            }
            case DebugStep::Content: {
                const Json chapter = param("chapter");
                shown["queryInfo"] = chapter.is_null() ? Json::object() : chapter;
                break;
            }
        }
        _paramText = indented(shown);
        Q_EMIT paramTextChanged();
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
    }
}

void DebugSiteRuleModel::setSegmentValue(int value) {
    if (value == _segmentValue) return;
    _segmentValue = value;
    Q_EMIT segmentValueChanged(value);
}

QString DebugSiteRuleModel::indented(const Json& value) {
    // The width of 2 counts tab characters, so a level is indented by two tabs. Invalid UTF-8 is
    // replaced, where the default handler would throw.
    return QString::fromStdString(value.dump(2, '\t', false, Json::error_handler_t::replace));
}

// Expects a JSON description of a response with "body" and "headers" and returns the body for
// display. Text that is no such object comes back unchanged. isJson becomes true only if the body
// was parsed and indented: "application/json; charset=utf-8" with the body {"a":1} does so, while
// the same body under "text/html" is returned as it came.
QString DebugSiteRuleModel::serializationJson(const QString& response, bool* isJson) {
    if (isJson) *isJson = false;
    Json described;
    try {
        described = JsonText::parse(response);
    } catch (const JsonText::ParseError&) {
        return response;
    }
    if (!described.is_object()) return response;
    const Json& body = described.contains("body") ? described["body"] : Json();
    QString bodyText = body.is_string() ? QString::fromStdString(body.get<std::string>())
                       : body.is_null() ? QString()
                                        : JsonText::dumpQ(body);
    const Json& headers = described.contains("headers") ? described["headers"] : Json();
    // A search within the value, since a charset may follow the type; the header's name has to be
    // in lower case.
    const bool json = hasText(headers, "content-type") &&
                      headers["content-type"].get<std::string>().find("application/json") != std::string::npos;
    if (!json) return bodyText;
    try {
        const QString shown = indented(JsonText::parse(bodyText));
        if (isJson) *isJson = true;
        return shown;
    } catch (const JsonText::ParseError&) {
        return bodyText;
    }
}

// An absent value leaves its pane alone, an empty string clears it. The signal goes out either
// way, which request uses to announce fields it cleared itself.
void DebugSiteRuleModel::setPanes(std::optional<QString> response, std::optional<QString> result) {
    if (response) _responseText = std::move(*response);
    if (result) _resultText = std::move(*result);
    Q_EMIT panesChanged();
}

void DebugSiteRuleModel::setProtocol() {
    const HttpLog& log = httpLog();
    const QString gap(12, u' ');
    _protocolText = QStringLiteral("请求地址:\n") + log.getUrls() + QStringLiteral("\n\n") + gap +
                    QStringLiteral("\n原始请求:\n") + log.getOriginalRequest() + QStringLiteral("\n\n\n当前请求:\n") +
                    log.getCurrentRequest() + QStringLiteral("\n\n\n原始响应:\n") + log.getOriginalStatusCode() +
                    u'\n' + log.getOriginalResponse() + QStringLiteral("\n\n\n当前响应 :\n") +
                    log.getCurrentStatusCode() + u'\n' + log.getCurrentResponse() + u'\n' + gap;
    // Comes after the text is put together, because log refers to the data being cleared.
    httpLog().clear(false);
    Q_EMIT panesChanged();
}

void DebugSiteRuleModel::showError(std::exception_ptr error) {
    QString text;
    try {
        // Thrown again to sort it by type: a script error adds its stack below the message.
        std::rethrow_exception(std::move(error));
    } catch (const ScriptError& failure) {
        text = QString::fromUtf8(failure.what()) + u'\n' + failure.stack();
    } catch (const std::exception& failure) {
        text = QString::fromUtf8(failure.what()) + u'\n';
    }
    // Every request of the step stays in the protocol, the failing one last.
    setProtocol();
    setPanes(std::nullopt, text);
}

// Not a coroutine itself, so the panes are emptied at the call and not when the returned task
// runs. The segment is set directly, which sends the signal even if 2 was already current.
Task<> DebugSiteRuleModel::request() {
    _segmentValue = 2;
    Q_EMIT segmentValueChanged(2);
    _resultText.clear();
    _protocolText.clear();
    setPanes(std::nullopt, std::nullopt);
    return runStep();
}

Task<> DebugSiteRuleModel::runStep() {
    // Without an API, discover ends silently; the other steps still check their parameters first
    // and stop further down.
    if (!_api && _step == DebugStep::Discover) co_return;
    try {
        setPanes(QString(), std::nullopt);
        Json query = JsonText::parse(_paramText);
        if (!query.is_object()) throw std::runtime_error("参数不是 JSON 对象");
        const Json queryInfo = query.contains("queryInfo") ? query["queryInfo"] : Json();
        switch (_step) {
            case DebugStep::Search:
                // Absent or null is refused here; an empty keyword passes.
                if (!query.contains("keyWord") || query["keyWord"].is_null()) throw MissingValue("keyWord不能为空");
                break;
            case DebugStep::Detail:
            case DebugStep::Chapter:
                if (!hasText(queryInfo, "detailUrl")) throw MissingValue("detailUrl不能为空");
                break;
            case DebugStep::Content:
                if (!hasText(queryInfo, "url")) throw MissingValue("url不能为空");
                break;
            default: break;
        }
        if (!_api) co_return;
        // The checks are done, so a refused step leaves the request log alone. From here it
        // gathers what this step sends, for setProtocol.
        httpLog().clear(true);
        const std::uint64_t errorsBefore = debugLog().errorsAdded;
        // Missing means page 1; a value that is no number throws and ends in showError.
        const int pageIndex = query.value("pageIndex", 1);
        std::optional<QString> request, response;
        const auto take = [&](const auto& result) {
            request = result.request;
            response = result.response;
        };
        std::optional<Json> shown;
        std::optional<QString> plain;  // the result when it is no JSON
        // A function, because errors arrive while the step runs: a counter of 5 before and 7 after
        // adds the note. It must be called after the wait.
        const auto note = [&] { return debugLog().errorsAdded > errorsBefore ? errorNote : QString(); };
        // Common end of the three steps that list works. It fills either shown or plain, and with
        // keepFirst hands the first work on to the detail step.
        const auto works = [&](const WorksResult& result, bool keepFirst) {
            take(result);
            if (!result.data || result.data->empty()) {
                plain = note() + nothingParsed;
                return;
            }
            shown = worksList(*result.data, note());
            if (keepFirst) store("queryInfo", result.data->front().toJsonParse());
        };
        switch (_step) {
            case DebugStep::Search: {
                const QString keyWord = QString::fromStdString(query["keyWord"].get<std::string>());
                const Json filters = query.contains("filters") ? query["filters"] : Json();
                works(co_await whileAlive(this, _api->search(keyWord, pageIndex, filtersScript(filters))), true);
                break;
            }
            case DebugStep::Discover: {
                APIFromRule::DiscoverOptions options;
                options.filters = selectedOf(query.contains("filters") ? query["filters"] : Json());
                options.tabIndex = _discoverIndex.value_or(0);
                works(co_await whileAlive(this, _api->discover(std::move(options), _discoverRule, pageIndex)), true);
                break;
            }
            case DebugStep::Recommend: {
                const Json word = query.contains("keyWord") ? query["keyWord"] : Json("");
                const QString keyWord = word.is_string() ? QString::fromStdString(word.get<std::string>()) : QString();
                // Recommended works do not replace "queryInfo", so the work being debugged stays
                // the same for later steps.
                works(co_await whileAlive(this, _api->recommend(keyWord, pageIndex)), false);
                break;
            }
            case DebugStep::Detail: {
                Json asked = queryInfo;
                // The flag is meant for the call alone; it is erased below before the object is
                // shown and stored.
                asked["debug"] = true;
                const DetailResult result = co_await whileAlive(this, _api->detail(asked));
                take(result);
                asked.erase("debug");
                if (!result.data) {
                    plain = note() + nothingParsed;
                    break;
                }
                if (const QString n = note(); !n.isEmpty()) asked["debugError"] = n.toStdString();
                const Json found = result.data->toJson();
                // Empty or missing fields do not overwrite what was asked: if the detail page
                // yields no cover, the one from the search hit stays.
                for (const char* key : {"cover", "desc", "author", "tags", "detailUrl"})
                    if (hasText(found, key)) asked[key] = found[key];
                store("detail", asked);
                shown = std::move(asked);
                break;
            }
            case DebugStep::Chapter: {
                const ChaptersResult result = co_await whileAlive(this, _api->chapter(queryInfo));
                take(result);
                if (!result.data || result.data->empty()) {
                    plain = note() + nothingParsed;
                    break;
                }
                Json list = Json::array();
                for (const ChapterItem& chapter : *result.data) list.push_back(chapter.toJson(false));
                // Copied before the list is moved away below; the check above ensures that there
                // is a first chapter.
                store("chapter", list.front());
                Json object = Json::object();
                if (const QString n = note(); !n.isEmpty()) object["debugError"] = n.toStdString();
                object["itemLength"] = result.data->size();
                object["list"] = std::move(list);
                shown = std::move(object);
                break;
            }
            case DebugStep::Content: {
                const ContentResult result = co_await whileAlive(this, _api->content(queryInfo));
                take(result);
                plain = note() + (!result.data || result.data->empty() ? nothingParsed : result.data->join(u'\n'));
                break;
            }
        }
        // Before the check for a response, so the protocol is filled even when none came.
        setProtocol();
        if (!response) {
            // Without a response the result pane says so too, even if the step produced data.
            setPanes(noResponse, note() + noResponse);
            co_return;
        }
        bool json = false;
        QString body = serializationJson(*response, &json);
        // Set before setPanes sends its signal, so that a listener finds the flag that fits the
        // new text.
        _responseIsJson = json;
        if (body.isEmpty()) body = noResponse;
        setPanes(std::move(body), shown ? indented(*shown) : plain.value_or(QString()));
    } catch (const MissingValue& missing) {
        // A missing parameter is no failure of the rule: it gives a toast and leaves the protocol
        // and result panes empty. Its handler has to precede the general one, which would catch it
        // too.
        Utils::toast(QString::fromUtf8(missing.what()));
    } catch (const std::exception&) {
        showError(std::current_exception());
    }
}
