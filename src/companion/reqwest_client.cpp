/*
 * Sends HTTP requests through the companion library and turns its single message stream back into
 * one response per request. send() enters a tracker under a fresh id, starts the request and waits
 * for the head; route() finds the tracker by the id in each message and feeds its head or body.
 * The body is a queue that route() fills and a coroutine empties through next(). Trackers,
 * time-outs and the listening flag are shared by the whole process, and the stream is opened again
 * on demand after it has ended.
 */
#include "companion/reqwest_client.h"

#include "companion/rust_api.h"
#include "utils/clock.h"
#include "utils/completion.h"

#include <QRandomGenerator>
#include <map>

using namespace Companion;

// Suspends next() until there is a chunk, an error or the end. The body stores one handle, so it
// must have one reader at a time; a second waiting reader would overwrite the first.
struct CompanionBody::Waiter {
    CompanionBody* body;
    bool await_ready() const noexcept { return !body->_chunks.empty() || body->_error || body->_closed; }
    void await_suspend(std::coroutine_handle<> handle) { body->_waiter = handle; }
    void await_resume() const noexcept {}
};

Task<std::optional<QByteArray>> CompanionBody::next() {
    co_await Waiter{this};
    // Queued chunks come before the error, and the error before the end, so a reader gets all data
    // that arrived ahead of a failure. The error stays set, and later calls throw it again.
    if (!_chunks.empty()) {
        QByteArray chunk = std::move(_chunks.front());
        _chunks.pop_front();
        co_return chunk;
    }
    if (_error) std::rethrow_exception(_error);
    co_return std::nullopt;
}

// Empties the body as it goes. If the transfer fails midway, next() throws and the part gathered
// so far is lost.
Task<QByteArray> CompanionBody::readAll() {
    QByteArray all;
    while (auto chunk = co_await next()) all += *chunk;
    co_return all;
}

void CompanionBody::push(QByteArray chunk) {
    if (_abandoned) return;
    _chunks.push_back(std::move(chunk));
    wake();
}

void CompanionBody::fail(std::exception_ptr error) {
    _error = std::move(error);
    wake();
}

void CompanionBody::close() {
    _closed = true;
    wake();
}

// A waiting reader is not woken here; fail() and close() still take effect and wake it.
void CompanionBody::abandon() {
    _abandoned = true;
    _chunks.clear();
}

void CompanionBody::wake() {
    // The handle is cleared before resuming because the reader runs inline and may call next()
    // again, storing a new handle that must not be wiped afterwards.
    if (auto waiter = std::exchange(_waiter, {})) waiter.resume();
}

namespace {

// What one request in flight needs. The body is shared with the StreamedResponse, so its unread
// chunks outlive the tracker, which goes when the transfer completes.
struct TaskTracker {
    Completion<RustResponse> head;
    QUrl url;
    std::shared_ptr<CompanionBody> body = std::make_shared<CompanionBody>();
};

std::map<std::int64_t, TaskTracker>& tasks() {
    static std::map<std::int64_t, TaskTracker> all;
    return all;
}

// Both are read in send(), so a change also reaches clients that already exist, but not requests
// already started.
int connectTimeout = 15;
int requestTimeout = 15;
bool listening = false;

// Splits the library's text at the first ": ". For "a: b: c" the kind is "a" and the message "b:
// c", provided "a" is a known kind; otherwise the whole text is kept under "other".
CompanionHttpError failure(const QString& text, std::optional<QUrl> url) {
    const qsizetype colon = text.indexOf(u": ");
    const QString kind = colon > 0 ? text.first(colon) : QString();
    for (const std::string_view known : failureKinds)
        if (kind == QLatin1StringView(known.data(), qsizetype(known.size())))
            return CompanionHttpError(kind, text.sliced(colon + 2), std::move(url));
    return CompanionHttpError(u"other"_qs, text, std::move(url));
}

// Messages without their payload, or with an id that has no tracker, are dropped; the latter can
// arrive after a request failed to start.
void route(const RustHttpMessage& message) {
    switch (message.messageType) {
        case MessageType::response:
            if (!message.response) return;
            if (auto it = tasks().find(message.response->id); it != tasks().end())
                it->second.head.complete(*message.response);
            return;
        case MessageType::responseData:
            if (!message.responseData) return;
            if (auto it = tasks().find(message.responseData->id); it != tasks().end())
                it->second.body->push(QByteArray::fromStdString(message.responseData->data));
            return;
        case MessageType::complete: {
            if (!message.complete) return;
            const auto it = tasks().find(message.complete->id);
            if (it == tasks().end()) return;
            // The tracker leaves the map before anything is woken, since a resumed reader may send
            // a new request and change the map.
            TaskTracker tracker = std::move(it->second);
            tasks().erase(it);
            if (!message.complete->error) {
                tracker.head.fail(
                    std::make_exception_ptr(std::logic_error("task completed without an error or response")));
            } else {
                const auto error =
                    std::make_exception_ptr(failure(QString::fromStdString(*message.complete->error), tracker.url));
                // Before the head, send() is the one waiting and gets the error; after it, the
                // reader of the body does.
                if (!tracker.head.isDone())
                    tracker.head.fail(error);
                else
                    tracker.body->fail(error);
            }
            tracker.body->close();
            return;
        }
    }
}

void listen() {
    RustApi::setHttpStreamSink(route, [](std::optional<QString> error) {
        // Requests in flight can no longer hear from the library.
        listening = false;
        // The map is emptied first for the same reason: a reader woken in the loop may add
        // requests, which must not disturb the iteration.
        auto pending = std::move(tasks());
        tasks().clear();
        const auto reason = std::make_exception_ptr(
            CompanionHttpError(u"other"_qs, error.value_or(u"伴随库的消息流已结束"_qs), std::nullopt));
        for (auto& [id, tracker] : pending) {
            tracker.head.fail(reason);
            tracker.body->fail(reason);
            tracker.body->close();
        }
    });
    listening = true;
}

// Case is ignored, and text other than the four names below, the empty one included, gives GET.
RustHttpMethod methodOf(const QString& method) {
    const QString upper = method.toUpper();
    if (upper == u"POST") return RustHttpMethod::post;
    if (upper == u"PUT") return RustHttpMethod::put;
    if (upper == u"DELETE") return RustHttpMethod::delete_;
    if (upper == u"HEAD") return RustHttpMethod::head;
    return RustHttpMethod::get;
}

}  // namespace

ReqwestClient ReqwestClient::create(bool flag, std::optional<QString> proxy) {
    // Listening throws if the companion library is not initialised, so RustLib::init() must have
    // finished before the first client is made.
    if (!listening) listen();
    return ReqwestClient(flag, std::move(proxy));
}

void ReqwestClient::setTimeouts(int connectSeconds, int requestSeconds) {
    connectTimeout = connectSeconds;
    requestTimeout = requestSeconds;
}

Task<StreamedResponse> ReqwestClient::send(ClientRequest request) const {
    // The stream may have ended since this client was created, so it is opened again here.
    if (!listening) listen();
    std::int64_t id = 0;
    do {
        const std::int64_t now = Clock::nowUs();
        QRandomGenerator generator(quint32(now ^ (now >> 32)));
        // The random part is below 2^32 and changes just the low half of the time stamp; the loop
        // repeats if a request in flight already has the id.
        id = now ^ std::int64_t(generator.bounded(4294967295u));
    } while (tasks().count(id));

    RustRequest rust;
    rust.url = request.url.toString(QUrl::FullyEncoded).toStdString();
    rust.id = id;
    rust.flag = _flag;
    rust.body = request.body.toStdString();
    rust.method = methodOf(request.method);
    for (const auto& [name, value] : request.headers) rust.headers.push_back({name.toStdString(), value.toStdString()});
    if (_proxy) rust.proxy = _proxy->toStdString();
    rust.connectTimeout = connectTimeout;
    rust.timeout = requestTimeout;

    // The tracker is entered before the request starts, so that messages arriving before the call
    // below returns find it.
    TaskTracker& tracker = tasks()[id];
    tracker.url = request.url;
    // Copies are taken because the completion message may erase the tracker during the waits
    // below, leaving the reference dangling.
    const Completion<RustResponse> head = tracker.head;
    const std::shared_ptr<CompanionBody> body = tracker.body;
    try {
        co_await RustApi::httpRequestStream(rust);
    } catch (...) {
        tasks().erase(id);  // a request that cannot start fails at once
        throw;
    }
    // Throws if the request fails before a head arrives. Chunks may already be queued in the body
    // when this resumes.
    const RustResponse response = co_await head;

    StreamedResponse streamed;
    streamed.statusCode = response.status;
    streamed.contentLength = response.contentLength;
    for (const auto& header : response.headers)
        streamed.headers.append({QString::fromStdString(header.name), QString::fromStdString(header.value)});
    streamed.reasonPhrase = reasonPhrase(response.status);
    streamed.request = std::move(request);
    streamed.body = body;
    co_return streamed;
}

std::optional<QString> ReqwestClient::reasonPhrase(int statusCode) {
    static const std::map<int, const char*> phrases = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Requested range not satisfiable"},
        {417, "Expectation Failed"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Time-out"},
        {505, "Http Version not supported"},
    };
    const auto it = phrases.find(statusCode);
    // Codes outside the table, such as 308, have no phrase.
    if (it == phrases.end()) return std::nullopt;
    return QString::fromLatin1(it->second);
}
