/*
 * Runs a rule's scripts on a worker thread and hands their results back to coroutines. evaluate()
 * waits for the runtime to start, records a waiter under a new id and posts the code to the
 * worker; answers come back through the application's event loop and complete that waiter. Each
 * runtime has an epoch number, and answers that carry an older one are dropped. A watchdog timer,
 * host failures and close() all lead to stopRuntime(), which fails the waiters and lets the next
 * evaluation start afresh. JsSession ties an operation to an engine and a scope.
 */
#include "api/script/js_engine.h"

#include "api/ecma_regex.h"
#include "api/operation_bound.h"
#include "api/rule_value.h"
#include "api/script/js_worker.h"
#include "api/script/script_bridge.h"
#include "utils/completion.h"
#include "utils/debug_log.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

// The script stack is 1 MiB; the thread gets room for the host's own frames around it.
constexpr uint threadStack = 8 * 1024 * 1024;

const QString closedText = QStringLiteral("脚本引擎已关闭");

// Shared by all engines. A worker receives a copy when it is created, while the watchdog reads the
// current values at each tick, so a change reaches the watchdog of a running runtime but not the
// copy given to its worker.
JsWorker::Limits& currentLimits() {
    static JsWorker::Limits limits;
    return limits;
}

QString consoleText(const Json& arguments) {
    QString message;
    bool first = true;
    for (const Json& argument : arguments) {
        if (!first) message += u' ';
        // Only top-level objects are written as JSON; lists take the rule language's text form, as
        // "[a, b]".
        message += argument.is_object() ? JsonText::dumpQ(argument) : RuleValue::textOf(argument);
        first = false;
    }
    return message;
}

}  // namespace

KorviJsEngine::KorviJsEngine(SiteRule site) : _site(std::move(site)), _watchdog(new QTimer(this)) {
    connect(_watchdog, &QTimer::timeout, this, &KorviJsEngine::watch);
}

KorviJsEngine::~KorviJsEngine() { stopRuntime(closedText); }

Task<> KorviJsEngine::initEngine() {
    if (_ready) co_return;
    if (!_starting) startRuntime();
    Completion<bool> started;
    // The start's answer arrives as a later event, so a waiter added here is in the list before
    // finished() empties it. Callers that come while the runtime is starting only join the list.
    _initWaiters.push_back(started);
    co_await started;
}

Task<Json> KorviJsEngine::evaluate(QString code, bool anonymous, quint64 scope) {
    // The engine may be destroyed while this coroutine is suspended, so it is looked at again
    // through a guarded pointer before any member is used.
    const QPointer<KorviJsEngine> self(this);
    co_await initEngine();
    if (!self) throw ScriptError(closedText);
    // The runtime can be stopped between the end of its start and this resumption; the evaluation
    // then gives null.
    if (!_worker) co_return Json(nullptr);
    if (anonymous) code = insertAwaits(code);
    // Start-up takes its id from the same counter, so finished() can tell its answer from an
    // evaluation's.
    const quint64 id = ++_nextId;
    Completion<Json> result;
    _pending.emplace(id, result);
    // The whole-time limit counts from here, so time spent in the worker's queue is included but
    // the wait for start-up is not.
    _startedAt.emplace(id, JsWorker::steadyMs());
    if (!_watchdog->isActive()) {
        const auto& limits = currentLimits();
        // Ticks at a tenth of the smaller limit, within 10 to 500 ms: a smaller limit of 2000 ms
        // gives 200 ms, one of 50 ms gives 10 ms. An overrun is thus noticed soon after it happens
        // without constant waking.
        _watchdog->start(std::clamp(std::min(limits.compute, limits.wall) / 10, std::chrono::milliseconds(10),
                                    std::chrono::milliseconds(500)));
    }
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, id, code, anonymous, scope] { worker->evaluate(id, code, anonymous, scope); },
        Qt::QueuedConnection);
    co_return co_await result;
}

void KorviJsEngine::close() {
    // Stays set even if a later evaluation starts a runtime again; the engine pool reads it to
    // stop handing this engine out.
    _closed = true;
    stopRuntime(closedText);
}

void KorviJsEngine::dropScope(quint64 scope) {
    // Scope 0 is shared by evaluations without a scope of their own, so it is never dropped.
    if (_worker && scope != 0)
        QMetaObject::invokeMethod(
            _worker, [worker = _worker, scope] { worker->dropScope(scope); }, Qt::QueuedConnection);
}

void KorviJsEngine::startRuntime() {
    const quint64 epoch = _epoch;
    // Each runtime gets new flags. A worker left behind by stopRuntime() still holds the old ones,
    // and resetting a shared flag would take back its interrupt.
    _interrupted = std::make_shared<std::atomic<bool>>(false);
    _busySince = std::make_shared<std::atomic<qint64>>(0);
    // Answers reach the engine through the application object, so that an engine which its own answer
    // destroys (the last session ending) is never the receiver of the event that runs it.
    const QPointer<KorviJsEngine> self(this);
    const auto deliver = [self](std::function<void(KorviJsEngine&)> work) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, work = std::move(work)] {
                // Checked when the event runs, not when it is posted, because the engine may go in
                // between.
                if (self) work(*self);
            },
            Qt::QueuedConnection);
    };
    JsWorker::Outbox outbox;
    outbox.finished = [deliver, epoch](quint64 id, bool ok, Json value, JsValue::Failure failure) {
        deliver([=](KorviJsEngine& engine) { engine.finished(epoch, id, ok, value, failure.message, failure.stack); });
    };
    outbox.hostCall = [deliver, epoch](quint64 call, Json message) {
        deliver([=](KorviJsEngine& engine) { engine.hostCall(epoch, call, message); });
    };
    outbox.broken = [deliver, epoch](QString reason) {
        deliver([=](KorviJsEngine& engine) { engine.broken(epoch, reason); });
    };
    outbox.console = [deliver, epoch](QString level, Json arguments) {
        deliver([=](KorviJsEngine& engine) {
            // Console output goes straight to the log and not through a method that checks the
            // epoch, so the check is made here.
            if (epoch != engine._epoch) return;
            const QString text = consoleText(arguments);
            if (level == u"log")
                debugLog().addLog(text);
            else if (level == u"warn")
                debugLog().addWarn(text);
            else if (level == u"error")
                debugLog().addError(text);
        });
    };
    _thread = new QThread;
    _thread->setStackSize(threadStack);
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    _worker = new JsWorker(std::move(outbox), _interrupted, _busySince, currentLimits());
    _worker->moveToThread(_thread);
    _thread->start();
    // Set before the start is posted, so that finished() can recognise its answer.
    _initId = ++_nextId;
    _starting = true;
    QMetaObject::invokeMethod(
        _worker,
        [worker = _worker, id = _initId, loadJs = _site.loadJs.value_or(QString()),
         cover = _site.coverDecryptJs.value_or(QString())] { worker->init(id, loadJs, cover); },
        Qt::QueuedConnection);
}

void KorviJsEngine::stopRuntime(const QString& reason) {
    // Raised first, so that answers already queued by the old runtime no longer match and are
    // ignored.
    ++_epoch;
    _ready = false;
    _starting = false;
    // Both lists are taken out of the engine here, so a runtime started before the queued failures
    // run collects its own waiters and is not touched by them.
    auto init = std::exchange(_initWaiters, {});
    auto pending = std::exchange(_pending, {});
    _startedAt.clear();
    _watchdog->stop();
    if (_worker) {
        // The interrupt handler ends a running script; the worker then frees its runtime and stops.
        _interrupted->store(true);
        if (QCoreApplication::instance()) {
            QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->shutdown(); }, Qt::QueuedConnection);
        } else {
            // After the application object is gone no event reaches the worker: its thread is stopped
            // directly, and the worker frees its runtime in its destructor below.
            _thread->quit();
        }
        // A script inside one long built-in call hears no interrupt: its runtime is left to finish on
        // its own thread, which then frees it, and this engine goes on with a fresh one.
        if (_thread->wait(QDeadlineTimer(QCoreApplication::instance() ? 100 : QDeadlineTimer::Forever))) {
            // The thread has ended, so nothing runs in the worker any more and both objects can be
            // deleted from here.
            delete _worker;
            delete _thread;
        } else {
            connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
            connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
        }
        _worker = nullptr;
        _thread = nullptr;
    }
    // Without an application object there is no event loop to resume the callers from.
    if ((init.empty() && pending.empty()) || !QCoreApplication::instance()) return;
    // An interrupted async function never settles: its callers fail here, from the event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [init, pending, reason]() mutable {
            const auto error = std::make_exception_ptr(ScriptError(reason));
            for (auto& waiter : init) waiter.fail(error);
            for (auto& [id, waiter] : pending) waiter.fail(error);
        },
        Qt::QueuedConnection);
}

// Called when a worker reports that its runtime cannot go on; a report from a runtime already
// replaced must not stop its successor.
void KorviJsEngine::broken(quint64 epoch, const QString& reason) {
    if (epoch != _epoch) return;
    // The engine stays usable: its next evaluation starts a fresh runtime.
    stopRuntime(reason);
}

void KorviJsEngine::watch() {
    const JsWorker::Limits& limits = currentLimits();
    const qint64 now = JsWorker::steadyMs();
    // Zero means that no script code is running at the moment, for instance while a script waits
    // for a host call.
    const qint64 busySince = _busySince ? _busySince->load() : 0;
    // The interrupt ends a slice at the compute bound; one that runs on past it is stuck in the engine.
    const qint64 grace = std::min<qint64>(1000, limits.compute.count() / 2);
    if (busySince != 0 && now - busySince > limits.compute.count() + grace)
        return stopRuntime(QStringLiteral("脚本运行超过 %1 秒,已中止").arg(double(limits.compute.count()) / 1000));
    // One evaluation over its time ends the runtime for all that share it. The return must follow
    // at once, since stopRuntime() clears the map this loop walks through.
    for (const auto& [id, started] : _startedAt)
        if (now - started > limits.wall.count())
            return stopRuntime(
                QStringLiteral("脚本运行超过 %1 秒(包括等待),已中止").arg(double(limits.wall.count()) / 1000));
}

JsWorker::Limits KorviJsEngine::limits() { return currentLimits(); }

void KorviJsEngine::setLimits(JsWorker::Limits limits) { currentLimits() = limits; }

void KorviJsEngine::finished(quint64 epoch, quint64 id, bool ok, Json value, const QString& message,
                             const QString& stack) {
    if (epoch != _epoch) return;
    if (id == _initId && _starting) {
        // Taken out before stopRuntime() can run, which would otherwise queue the general closing
        // text for them; this way a failed start reports the script's own message and stack.
        auto waiters = std::exchange(_initWaiters, {});
        _starting = false;
        if (ok) {
            _ready = true;
            for (auto& waiter : waiters) waiter.complete(true);
        } else {
            stopRuntime(closedText);
            const auto error = std::make_exception_ptr(ScriptError(message, stack));
            for (auto& waiter : waiters) waiter.fail(error);
        }
        return;
    }
    const auto it = _pending.find(id);
    // An id that is no longer waiting has nobody to tell, so its answer is dropped.
    if (it == _pending.end()) return;
    // The entry is removed and the watchdog settled before the waiter is completed. The resumed
    // caller may start another evaluation or release the engine, so no member is used after that
    // point.
    auto waiter = it->second;
    _pending.erase(it);
    _startedAt.erase(id);
    if (_pending.empty()) _watchdog->stop();
    if (ok)
        waiter.complete(std::move(value));
    else
        waiter.fail(std::make_exception_ptr(ScriptError(message, stack)));
}

void KorviJsEngine::hostCall(quint64 epoch, quint64 call, Json message) {
    if (epoch != _epoch) return;
    launch(answer(QPointer<KorviJsEngine>(this), epoch, call, _site, std::move(message)));
}

// Static, with its own copy of the rule and a guarded pointer, because a host call can outlast the
// engine that asked for it. Failures do not leave this coroutine: they are passed to the worker as
// error text for the waiting call.
Task<> KorviJsEngine::answer(QPointer<KorviJsEngine> self, quint64 epoch, quint64 call, SiteRule site, Json message) {
    bool ok = true;
    Json value;
    QString error;
    try {
        value = co_await ScriptBridge::dispatch(std::move(site), std::move(message));
    } catch (const std::exception& failure) {
        ok = false;
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        // An exception not derived from std::exception offers no text, so the script gets a fixed
        // one.
        ok = false;
        error = QStringLiteral("操作已取消");
    }
    // After the wait the engine may be gone or run another runtime, where this call number could
    // belong to a different call.
    if (!self || self->_epoch != epoch || !self->_worker) co_return;
    QMetaObject::invokeMethod(
        self->_worker,
        [worker = self->_worker, call, ok, value = std::move(value), error] { worker->settle(call, ok, value, error); },
        Qt::QueuedConnection);
}

HeaderList KorviJsEngine::convertHeaders(const Json& value) {
    HeaderList headers;
    if (!value.is_object()) return headers;
    for (const auto& [key, element] : value.items())
        headers.append({QString::fromStdString(key), element.is_string()
                                                         ? QString::fromStdString(element.get<std::string>())
                                                         : JsonText::dumpQ(element)});
    return headers;
}

QString KorviJsEngine::insertAwaits(const QString& code) {
    static const EcmaRegex calls(
        QStringLiteral("tools\\.(http\\.|httpRequest|httpServer|cssSelector|xpathSelector|rsaEncrypt|rsaDecrypt)"));
    static const QString await = QStringLiteral("await ");
    QString out;
    qsizetype last = 0;
    for (const auto& match : calls.findAll(code)) {
        out += QStringView(code).mid(last, match.start() - last);
        // "await " is six characters long, so a match nearer the start cannot have it in front.
        // "return tools.httpRequest(u)" becomes "return await tools.httpRequest(u)", while a call
        // already preceded by "await " is left as it is.
        if (match.start() < 6 || QStringView(code).mid(match.start() - 6, 6) != await) out += await;
        // Points at the match and not past it, so the call's own text is copied with the next
        // piece.
        last = match.start();
    }
    out += QStringView(code).mid(last);
    return out;
}

// _engine is declared before _scope and so is initialised first; the scope is asked from the
// member, as the parameter has been moved from by then.
JsSession::JsSession(std::shared_ptr<KorviJsEngine> engine)
    : _engine(std::move(engine)), _scope(_engine ? _engine->newScope() : 0) {}

JsSession::~JsSession() {
    if (_engine) _engine->dropScope(_scope);
}

// The source is left without engine and scope, so its destructor does not drop the scope that now
// belongs here.
JsSession::JsSession(JsSession&& other) noexcept
    : _engine(std::exchange(other._engine, nullptr)),
      _scope(std::exchange(other._scope, 0)),
      _control(std::move(other._control)) {}

JsSession& JsSession::operator=(JsSession&& other) noexcept {
    if (this != &other) {
        // The scope held so far is released while its engine is still referenced; after the next
        // line nothing here would know it.
        if (_engine) _engine->dropScope(_scope);
        _engine = std::exchange(other._engine, nullptr);
        _scope = std::exchange(other._scope, 0);
        _control = std::move(other._control);
    }
    return *this;
}

namespace {
// Holds the engine by value in its own frame, so an evaluation under way keeps the engine alive
// even if the session that began it is destroyed.
Task<Json> evaluateIn(std::shared_ptr<KorviJsEngine> engine, quint64 scope, QString code, bool anonymous) {
    co_return co_await engine->evaluate(std::move(code), anonymous, scope);
}
}  // namespace

bool JsSession::stopped() const { return _control && _control->stopped(); }

// Not a coroutine itself: a stopped or empty session throws at the call, before any task exists.
Task<Json> JsSession::evaluate(QString code, bool anonymous) const {
    if (stopped()) throw Cancelled{};
    if (!_engine) throw ScriptError(closedText);
    return evaluateIn(_engine, _scope, std::move(code), anonymous);
}
