/*
 * Holds the paged lists of one site rule, loads them through the rule's API object and reports
 * changes by signals. build() runs once from the constructor; later a search, a filter choice or a
 * jump changes a list, raises its generation and emits refreshWanted, and refresh() then loads
 * through getListData. An answer whose generation no longer matches is dropped. A tab index names
 * a discover tab and nullopt the search list throughout. Cover decryption runs apart from this,
 * behind a gate shared by the whole process.
 */
#include "page/discover/discover_search_controller.h"

#include "api/image_decrypt.h"
#include "api/script/js_engine_pool.h"
#include "database/search_history_item.h"
#include "database/site_rule_manage.h"
#include "http/decrypt_dispatcher.h"
#include "http/exception_message.h"
#include "page/detail/detail_controller.h"
#include "utils/clock.h"
#include "utils/completion.h"
#include "utils/hash.h"
#include "utils/toast.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>
#include <nlohmann/json.hpp>

namespace {

// Filters that hold braces are JSON; anything else only names the tab.
bool looksLikeObject(const QString& text) {
    // Tests only that a closing brace follows the first opening one. "[{}]" passes too and is
    // refused later by filtersOf, because it is not an object.
    const qsizetype open = text.indexOf(u'{');
    return open >= 0 && text.lastIndexOf(u'}') > open;
}

// A type of its own lets build() show a message that names MoreKeys. Its handler has to stand
// before the one for std::exception, which would catch it as well.
class MoreKeysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// With `always` set, a rule without JSON still gets filters that hold just the title, which is how
// a plain tab gets its label; without it the result is nullopt. A title inside the JSON is
// overwritten by the argument.
std::optional<ListFilters> filtersOf(const std::optional<SearchRule>& rule, const QString& title, bool always) {
    const QString text = rule ? rule->moreKeys.value_or(QString()) : QString();
    Json object = Json::object();
    if (!text.isEmpty() && looksLikeObject(text)) {
        try {
            object = JsonText::parse(text);
        } catch (const JsonText::ParseError& error) {
            throw MoreKeysError(error.what());
        }
        if (!object.is_object()) throw MoreKeysError("moreKeys");
    } else if (!always) {
        return std::nullopt;
    }
    object["title"] = title.toStdString();
    return ListFilters::fromJson(object);
}

// A missing rule or value counts as index 0. The cast is reached only for indices inside the name
// table, so enumerators and table must keep the same order.
DisplayType displayTypeOf(const std::optional<SearchRule>& rule) {
    const std::int64_t index = rule ? rule->displayType.value_or(0) : 0;
    // An index the table does not know shows the list.
    if (index < 0 || index >= std::int64_t(displayTypeNames.size())) return DisplayType::list;
    return DisplayType(index);
}

// The selected value of each filter by key; a later key replaces an earlier one.
SelectedFilters selectedOf(const std::optional<ListFilters>& filters) {
    SelectedFilters selected;
    if (!filters) return selected;
    for (const RequestFilters& filter : filters->requestFilters) {
        if (!filter.key) throw FilterError("筛选缺少key");
        // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3 gives
        // a=3, b=2.
        const auto same = std::find_if(selected.begin(), selected.end(),
                                       [&](const auto& entry) { return entry.first == *filter.key; });
        if (same != selected.end())
            same->second = filter.value;
        else
            selected.emplace_back(*filter.key, filter.value);
    }
    return selected;
}

// Makes the script statement that hands the filters to a search. A filter with no selected value
// is written as null, not left out. With no filters the statement is an expression that assigns
// nothing.
QString filterStatement(const SelectedFilters& selected) {
    if (selected.empty()) return QStringLiteral("1+1");
    Json object = Json::object();
    for (const auto& [key, value] : selected) object[key.toStdString()] = value ? Json(value->toStdString()) : Json();
    return QStringLiteral("params.filters = ") + QString::fromStdString(JsonText::dump(object)) + u';';
}

// Two pages count as the same when their urls match in the same order; other fields play no part.
// An item without a url adds the text "null".
std::int64_t pageHash(const std::vector<SearchItem>& works) {
    QString joined;
    for (const SearchItem& work : works) joined += work.url.value_or(QStringLiteral("null"));
    return recordIdHash(joined);
}

// Three cover decryptions at a time for the whole process; the others wait in order of arrival.
class DecryptGate {
public:
    static constexpr int capacity = 3;
    // A job that waits does not raise _running, because leave() hands its place over without
    // lowering the count. With three running and a fourth waiting, the first to end resumes the
    // fourth and _running stays 3, so a newcomer cannot slip in between. The counter and queue
    // have no lock, so enter() and leave() have to run on one thread.
    static Task<> enter() {
        if (_running < capacity) {
            ++_running;
            co_return;
        }
        Completion<bool> turn;
        _waiting.push_back(turn);
        co_await turn;  // the place of a job that ended passes to this one
    }
    static void leave() {
        if (_waiting.empty()) {
            --_running;
            return;
        }
        Completion<bool> next = _waiting.front();
        _waiting.pop_front();
        // Resumed from the event loop, not inside the job that just ended.
        QTimer::singleShot(0, QCoreApplication::instance(), [next]() mutable { next.complete(true); });
    }

private:
    static inline int _running = 0;
    static inline std::deque<Completion<bool>> _waiting;
};

// Gives the place back on return and on exceptions alike. It does not take one itself, so it may
// be created only after enter() has finished. A copy would call leave() twice, hence the deleted
// copy operations.
struct GatePlace {
    GatePlace() = default;
    GatePlace(const GatePlace&) = delete;
    GatePlace& operator=(const GatePlace&) = delete;
    ~GatePlace() { DecryptGate::leave(); }
};

// Counts per process, so two controllers for the same rule get different decryptor ids.
quint64 nextDecryptKey() {
    static quint64 key = 0;
    return ++key;
}

}  // namespace

DiscoverSearchController::DiscoverSearchController(SiteRule siteRule, std::optional<QString> searchKeyWord,
                                                   QObject* parent)
    : QObject(parent), _siteRule(std::move(siteRule)) {
    // Lets listChanged and refreshWanted carry their optional index through queued connections.
    qRegisterMetaType<std::optional<int>>();
    build(searchKeyWord);
}

DiscoverSearchController::~DiscoverSearchController() {
    QObject::disconnect(_historySubscription);
    if (_decryptId) DecryptDispatcher::unregister(*_decryptId);
}

// Standard exceptions end here as a toast and _failed, so the constructor still completes,
// possibly with only some of the lists built.
void DiscoverSearchController::build(const std::optional<QString>& searchKeyWord) {
    try {
        if (!_siteRule.coverDecryptJs.value_or(QString()).trimmed().isEmpty()) {
            _decryptId = QStringLiteral("discover-") + QString::number(nextDecryptKey());
            DecryptDispatcher::registerDecryptor(
                *_decryptId, [self = QPointer(this), rule = _siteRule](QByteArray bytes, QString url) {
                    return decrypt(self, rule, std::move(bytes), std::move(url));
                });
        }
        // If this throws, _api stays empty, and getListData answers Failure without a request.
        _api.emplace(_siteRule);

        _historySubscription = SearchHistoryManage::collection().watch(this, [this] { onListen(); }, true);
        _searchList.filters = filtersOf(_siteRule.searchRule, QStringLiteral("search"), false);
        _searchList.displayType = displayTypeOf(_siteRule.searchRule);
        _searchList.items = new WorkListModel(this);

        for (const DiscoverRule& rule : _siteRule.discoverRules.value_or(std::vector<DiscoverRule>())) {
            ListDataItem list;
            list.filters = filtersOf(rule.searchRule, rule.name.value_or(QString()), true);
            list.displayType = displayTypeOf(rule.searchRule);
            list.items = new WorkListModel(this);
            _lists.push_back(std::move(list));
        }
        // Keeps list(0) valid for a rule without discover rules. getListData checks
        // hasDiscoverRules() before it looks up a rule for this placeholder.
        if (_lists.empty()) {
            ListDataItem list;
            list.items = new WorkListModel(this);
            _lists.push_back(std::move(list));
        }
    } catch (const MoreKeysError&) {
        _failed = true;
        Utils::toast(QStringLiteral("错误!无法处理JSON,请检查MoreKeys"));
        return;
    } catch (const std::exception& error) {
        _failed = true;
        Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        return;
    }
    if (searchKeyWord) {
        // Set directly, since nobody can be connected to the signals while the constructor runs.
        _showSearchList = true;
        search(*searchKeyWord);
    }
}

// An index outside the tabs, negative ones included, throws std::out_of_range from at(). _lists
// grows only in build(), so references stay valid afterwards.
ListDataItem& DiscoverSearchController::list(std::optional<int> tabIndex) {
    return tabIndex ? _lists.at(size_t(*tabIndex)) : _searchList;
}

QString DiscoverSearchController::tabTitle(int tabIndex) const {
    const auto& filters = _lists.at(size_t(tabIndex)).filters;
    return filters ? filters->title.value_or(QString()) : QString();
}

void DiscoverSearchController::onListen() {
    _historyKeyWords.clear();
    for (const SearchHistoryItem& item : SearchHistoryManage::sortByTimeDesc())
        _historyKeyWords << item.keyWord.value_or(QString());
    Q_EMIT historyChanged();
}

Task<> DiscoverSearchController::clearHistory() {
    co_await whileAlive(this, SearchHistoryManage::collection().clear());
}

Task<> DiscoverSearchController::removeHistory(QString keyWord) {
    co_await whileAlive(this, SearchHistoryManage::remove(std::move(keyWord)));
}

void DiscoverSearchController::setShowSearchList(bool value) {
    if (value == _showSearchList) return;
    _showSearchList = value;
    // Makes a load under way return Stale, so its answer cannot fill the list that is cleared
    // here.
    ++_searchList.generation;
    _searchList.items->clear();
    Q_EMIT showSearchListChanged(value);
    Q_EMIT listChanged(std::nullopt);
}

void DiscoverSearchController::search(QString text) {
    launch(SearchHistoryManage::addAndUpdateSearchKey({.time = Clock::nowMs(), .keyWord = text}));
    _searchText = text;
    ++_searchList.generation;
    Q_EMIT searchTextChanged(text);
    // build() calls search() from the constructor, when no view is connected yet; an immediate
    // signal would be lost.
    QTimer::singleShot(10, this, [this] { Q_EMIT refreshWanted(std::nullopt); });
}

// Takes the generation before the request and compares it afterwards, before anything in the list
// is written. Success leaves list->page at the next page to load; an empty or repeated page gives
// NoMore and does not advance it.
Task<LoadOutcome> DiscoverSearchController::getListData(std::optional<int> tabIndex, int page) {
    ListDataItem* list = &this->list(tabIndex);
    const quint64 generation = list->generation;
    const auto remembered = list->filters;
    const auto stale = [&] { return this->list(tabIndex).generation != generation; };
    if (!_api) co_return LoadOutcome::Failure;
    try {
        const SelectedFilters selected = selectedOf(list->filters);
        WorksResult result;
        if (!tabIndex) {
            result = co_await whileAlive(this, _api->search(_searchText, page, filterStatement(selected)));
        } else {
            if (!hasDiscoverRules()) co_return LoadOutcome::Failure;
            const DiscoverRule& rule = _siteRule.discoverRules->at(size_t(*tabIndex));
            result = co_await whileAlive(
                this, _api->discover({selected, *tabIndex}, rule.searchRule.value_or(SearchRule()), page));
        }
        if (stale()) co_return LoadOutcome::Stale;
        list = &this->list(tabIndex);
        std::vector<SearchItem> data = std::move(result.data).value_or(std::vector<SearchItem>());
        // A jump replaces the contents whatever its page number. isJump is still set here because
        // refresh() clears it only after this call returns.
        const bool first = page <= 1 || list->isJump;
        if (first) list->items->clear();
        if (data.empty()) {
            Q_EMIT listChanged(tabIndex);
            co_return LoadOutcome::NoMore;
        }
        // Has to come before the loop below, which moves the items and their urls out of data.
        const std::int64_t hash = pageHash(data);
        std::vector<std::shared_ptr<SearchItem>> works;
        works.reserve(data.size());
        for (SearchItem& work : data) works.push_back(std::make_shared<SearchItem>(std::move(work)));
        if (!first) {
            if (!list->pageHashes.insert(hash).second) {
                Q_EMIT listChanged(tabIndex);
                co_return LoadOutcome::NoMore;  // the site repeats a page it sent: the end
            }
            list->items->append(std::move(works));
        } else {
            // Starts a new set of hashes, so pages from before a refresh do not count as repeats.
            // After a jump to page 5, page becomes 5 here and 6 below, which loadMore asks for
            // next.
            list->pageHashes = {hash};
            list->items->setItems(std::move(works));
            list->page = page;
        }
        ++list->page;
        Q_EMIT listChanged(tabIndex);
        co_return LoadOutcome::Success;
    } catch (const std::exception&) {
        if (stale()) co_return LoadOutcome::Stale;  // an answer nobody waits for any more
        // Reached only when the generation is unchanged, so a newer filter choice is not
        // overwritten by the old one.
        this->list(tabIndex).filters = remembered;
        Utils::toast(Utils::getExceptionMessage(std::current_exception()));
    }
    Q_EMIT listChanged(tabIndex);
    co_return LoadOutcome::Failure;
}

// Reads page and isJump afresh in each round. If the user jumps to page 7 while page 1 is loading,
// the first answer is Stale and the second round loads page 7.
Task<LoadOutcome> DiscoverSearchController::refresh(std::optional<int> tabIndex) {
    for (;;) {
        const ListDataItem& list = this->list(tabIndex);
        const int page = list.isJump ? list.page : 1;
        const LoadOutcome outcome = co_await whileAlive(this, getListData(tabIndex, page));
        if (outcome == LoadOutcome::Stale) continue;  // the list changed meanwhile: load what it asks for now
        this->list(tabIndex).isJump = false;
        co_return outcome;
    }
}

Task<LoadOutcome> DiscoverSearchController::loadMore(std::optional<int> tabIndex) {
    const LoadOutcome outcome = co_await whileAlive(this, getListData(tabIndex, list(tabIndex).page));
    if (outcome != LoadOutcome::Stale) co_return outcome;
    // The page number belonged to the earlier keyword, filters or position, so the list is loaded
    // anew instead of being extended.
    co_return co_await whileAlive(this, refresh(tabIndex));
}

// Indices that match no filter are ignored. Setting page and isJump back cancels a jump that is
// still waiting, and the new generation drops answers made with the old value.
void DiscoverSearchController::selectFilter(std::optional<int> tabIndex, int filter, std::optional<QString> value) {
    ListDataItem& list = this->list(tabIndex);
    if (!list.filters || filter < 0 || filter >= int(list.filters->requestFilters.size())) return;
    list.filters->requestFilters[size_t(filter)].value = std::move(value);
    list.page = 1;
    list.isJump = false;
    ++list.generation;
    Q_EMIT listChanged(tabIndex);
    Q_EMIT refreshWanted(tabIndex);
}

void DiscoverSearchController::jump(std::optional<int> tabIndex, const QString& text) {
    bool ok = false;
    const int page = text.trimmed().toInt(&ok, 10);
    // " 12 " is accepted as 12, while "0", "-3", "1.5" and numbers too large for int end in the
    // toast and leave the list untouched.
    if (!ok || page <= 0) {
        Utils::toast(QStringLiteral("请输入大于0的数字"));
        return;
    }
    ListDataItem& list = this->list(tabIndex);
    list.page = page;
    list.isJump = true;
    ++list.generation;
    Q_EMIT refreshWanted(tabIndex);
}

// Works on a copy and adopts it only after the store update has finished, so an exception on the
// way leaves _siteRule and _api as they were. Stored headers that parse to something other than an
// object are replaced by an empty one.
Task<> DiscoverSearchController::setLoginCookie(QString cookie) {
    if (cookie.isEmpty()) co_return;
    SiteRule changed = _siteRule;
    const QString headers = changed.httpHeaders.value_or(QString());
    Json object = headers.isEmpty() ? Json::object() : JsonText::parse(headers);
    if (!object.is_object()) object = Json::object();
    // Header names are compared without case: one cookie header, never two.
    for (auto it = object.begin(); it != object.end();)
        it = QString::fromStdString(it.key()).compare(u"cookie", Qt::CaseInsensitive) == 0 ? object.erase(it)
                                                                                           : std::next(it);
    object["Cookie"] = cookie.toStdString();
    changed.httpHeaders = QString::fromStdString(JsonText::dump(object));
    co_await whileAlive(this, SiteRuleManage::update(changed));
    _siteRule = std::move(changed);
    // The API object was built from the former rule and has to be rebuilt for later requests to
    // use the new header.
    _api.emplace(_siteRule);
}

void DiscoverSearchController::openWork(const std::shared_ptr<SearchItem>& item, bool detail) {
    if (detail) {
        if (Navigator* navigator = Navigator::main())
            navigator->push(QStringLiteral("/detail"), RouteArguments::ofWork(_siteRule, item));
        return;
    }
    launch(DetailController::openContent(_siteRule, item));
}

// With switchLongPressWithList missing or false this opens the detail page, and with true the
// content. onOpenDetail passes the opposite value.
void DiscoverSearchController::onOpenContent(const std::shared_ptr<SearchItem>& item) {
    openWork(item, !_siteRule.switchLongPressWithList.value_or(false));
}

void DiscoverSearchController::onOpenDetail(const std::shared_ptr<SearchItem>& item) {
    openWork(item, _siteRule.switchLongPressWithList.value_or(false));
}

// Parameters are taken by value because the coroutine may wait at the gate long after its caller's
// arguments are gone. When evaluation throws, the undecoded bytes are returned along with a toast.
Task<QByteArray> DiscoverSearchController::decrypt(QPointer<DiscoverSearchController> controller, SiteRule rule,
                                                   QByteArray bytes, QString url) {
    co_await DecryptGate::enter();
    const GatePlace place;
    // Tested after the wait, since the page may have closed in the queue. The place is already
    // held by then, and GatePlace returns it when this throws.
    if (!controller) throw std::runtime_error("Controller is closed");
    std::optional<QString> failure;
    QByteArray decoded;
    try {
        decoded = co_await ImageDecrypt::evaluate(rule, bytes, url, QStringLiteral("list"));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        Utils::toast(u'!' + *failure + QStringLiteral(" - [list]"));
        co_return bytes;
    }
    co_return decoded;
}
