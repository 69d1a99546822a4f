/*
 * Runs scripts in one QuickJS runtime and posts results, host calls and console output through the
 * outbox. init must come first, as it builds the runtime; evaluate and settle then enter it. Each
 * entry is a slice: beginSlice sets the deadline, the script runs, pump runs queued jobs and
 * reports settled promises, endSlice books the time and checkHealth looks for a passed limit.
 * Script, interrupt handler and host functions share the worker's state on one thread, and only
 * the two atomics are shared beyond it. Once checkHealth has marked the runtime broken, no further
 * evaluation starts.
 */
#include "api/script/js_worker.h"

#include "api/script/script_libraries.h"

#include <nlohmann/json.hpp>

#include <QRandomGenerator>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t scriptStack = size_t(1) << 20;

// Valid only after init has stored the worker in the context, which it does before any script
// runs.
JsWorker* workerOf(JSContext* context) { return static_cast<JsWorker*>(JS_GetContextOpaque(context)); }

// Takes over the reference to `value`; only the one to the global object is released here.
void setGlobal(JSContext* context, const char* name, JSValue value) {
    JSValue global = JS_GetGlobalObject(context);
    JS_SetPropertyStr(context, global, name, value);
    JS_FreeValue(context, global);
}

}  // namespace

// Each block carries its size in front, so that the budget knows what a free or a resize gives back.
namespace {

// As large as the strictest alignment, so the block after the header is aligned as malloc's own.
// It must also have room for the size_t stored in it.
constexpr std::size_t blockHeader = alignof(std::max_align_t);

// Valid only for a block handed out by the functions below, since it reads the bytes in front of
// it.
std::size_t& sizeOf(void* block) {
    return *static_cast<std::size_t*>(static_cast<void*>(static_cast<char*>(block) - blockHeader));
}

// `used` never passes `limit`, so the subtraction can't wrap, whereas used + size could. With a
// limit of 100 and 90 in use, 10 more bytes pass and 11 set `exceeded`. A refusal by malloc itself
// returns null without setting it. Headers are not counted.
void* budgetMalloc(void* opaque, std::size_t size) {
    auto* budget = static_cast<JsWorker::MemoryBudget*>(opaque);
    // Once past the limit the runtime gets nothing more: a script that catches the failure and goes on
    // allocating fails at once each time, until the interrupt ends it.
    if (budget->exceeded || size > budget->limit - budget->used) {
        budget->exceeded = true;
        return nullptr;
    }
    void* raw = std::malloc(size + blockHeader);
    if (!raw) return nullptr;
    void* block = static_cast<char*>(raw) + blockHeader;
    sizeOf(block) = size;
    budget->used += size;
    return block;
}

// Without the division test, a product past SIZE_MAX would wrap and yield a block far smaller than
// asked for.
void* budgetCalloc(void* opaque, std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* block = budgetMalloc(opaque, count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}

// Gives the bytes back but leaves `exceeded` set: a runtime that once passed the limit stays past
// it.
void budgetFree(void* opaque, void* block) {
    if (!block) return;
    static_cast<JsWorker::MemoryBudget*>(opaque)->used -= sizeOf(block);
    std::free(static_cast<char*>(block) - blockHeader);
}

// On failure the old block stays valid and counted, as realloc's contract demands. Only growth is
// held against the limit: from 40 to 70 bytes needs 30 free, and `used` rises by 30. Once
// `exceeded` is set, shrinking is refused too.
void* budgetRealloc(void* opaque, void* block, std::size_t size) {
    if (!block) return size == 0 ? nullptr : budgetMalloc(opaque, size);
    if (size == 0) {
        budgetFree(opaque, block);
        return nullptr;
    }
    auto* budget = static_cast<JsWorker::MemoryBudget*>(opaque);
    // Read before the realloc, after which the old block may be gone.
    const std::size_t old = sizeOf(block);
    if (budget->exceeded || (size > old && size - old > budget->limit - budget->used)) {
        budget->exceeded = true;
        return nullptr;
    }
    void* raw = std::realloc(static_cast<char*>(block) - blockHeader, size + blockHeader);
    if (!raw) return nullptr;
    void* moved = static_cast<char*>(raw) + blockHeader;
    sizeOf(moved) = size;
    budget->used = budget->used - old + size;
    return moved;
}

// Reports the size asked for, the same number that budgetFree will subtract.
std::size_t budgetUsableSize(const void* block) { return block ? sizeOf(const_cast<void*>(block)) : 0; }

}  // namespace

const JSMallocFunctions JsWorker::allocator = {budgetCalloc, budgetMalloc, budgetFree, budgetRealloc, budgetUsableSize};

JsWorker::JsWorker(Outbox outbox, std::shared_ptr<std::atomic<bool>> interrupted,
                   std::shared_ptr<std::atomic<qint64>> busySince, Limits limits)
    : _outbox(std::move(outbox)),
      _interrupted(std::move(interrupted)),
      _limits(limits),
      _busySince(std::move(busySince)) {
    // Must be set before init creates the runtime: the default limit of 0 would refuse its first
    // allocation.
    _memory.limit = limits.memory;
}

qint64 JsWorker::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The conversion may use what the runtime has left: with 512 MiB allowed and 500 in use, 12 MiB. A
// result past that marks the budget exceeded and gives null, so callers must look at overrun()
// before they take null for the script's answer.
Json JsWorker::toHost(JSValueConst value) {
    if (overrun()) return nullptr;
    // The memory budget bounds a conversion; the watch for a stuck slice leaves it alone, however loaded
    // the machine, and takes up the slice again after it.
    const qint64 busySince = _busySince->exchange(0);
    Json out;
    try {
        out = JsValue::toJson(_context, value, _memory.used < _memory.limit ? _memory.limit - _memory.used : 0);
    } catch (const JsValue::TooLarge&) {
        _memory.exceeded = true;
    }
    // Restarts the watch from now, not from the old start, so the time of the conversion doesn't
    // count as a stuck slice. The slice's own deadline is not moved.
    if (busySince != 0) _busySince->store(steadyMs());
    return out;
}

// A second shutdown finds null pointers and frees nothing twice. The members still exist while
// this body runs, which the runtime needs, as it frees its blocks through `_memory`.
JsWorker::~JsWorker() { shutdown(); }

// Prelude, loadJs and coverDecryptJs run in this order within one slice, each only if the one
// before succeeded, and `id` gets a single answer for all of them.
void JsWorker::init(quint64 id, const QString& loadJs, const QString& coverDecryptJs) {
    beginSlice(id);
    _runtime = JS_NewRuntime2(&allocator, &_memory);
    if (!_runtime) {
        finish(id, false, nullptr, {QStringLiteral("脚本引擎无法启动"), {}});
        endSlice();
        checkHealth();
        return;
    }
    JS_SetMaxStackSize(_runtime, scriptStack);
    JS_SetInterruptHandler(_runtime, &JsWorker::interruptHandler, this);
    _context = JS_NewContext(_runtime);
    // The host functions find their worker through this pointer, so it is set before they are
    // installed.
    JS_SetContextOpaque(_context, this);
    setGlobal(_context, "__K_MSG", JS_NewCFunction(_context, &JsWorker::hostMessage, "__K_MSG", 1));
    setGlobal(_context, "__K_MSG_CONSOLE", JS_NewCFunction(_context, &JsWorker::consoleMessage, "__K_MSG_CONSOLE", 1));
    setGlobal(_context, "__K_LOAD", JS_NewCFunction(_context, &JsWorker::loadLibrary, "__K_LOAD", 1));
    setGlobal(_context, "__K_RANDOM", JS_NewCFunction(_context, &JsWorker::randomValues, "__K_RANDOM", 1));

    const std::string& prelude = ScriptLibraries::text("prelude");
    bool ok = !prelude.empty() && run(prelude, "prelude.js");
    if (prelude.empty()) _lastFailure = {QStringLiteral("脚本库缺失"), {}};
    if (ok && !loadJs.trimmed().isEmpty()) ok = run(loadJs.toStdString(), "loadJs");
    // This only defines the function; the body runs when a script calls __decodeImage. A syntax
    // error in it still fails init here.
    if (ok && !coverDecryptJs.trimmed().isEmpty())
        ok = run("const __decodeImage = async (coverParam) => {" + coverDecryptJs.toStdString() + "\n};",
                 "coverDecryptJs");
    finish(id, ok, nullptr, ok ? JsValue::Failure{} : _lastFailure);
    endSlice();
    checkHealth();
}

// The exception is taken before pump, which runs further jobs and clears what they throw. The
// script's own value is dropped.
bool JsWorker::run(const std::string& source, const char* name) {
    JSValue value = JS_Eval(_context, source.data(), source.size(), name, JS_EVAL_TYPE_GLOBAL);
    const bool ok = !JS_IsException(value);
    if (!ok) _lastFailure = JsValue::takeException(_context);
    JS_FreeValue(_context, value);
    pump();
    return ok;
}

// Returns a borrowed reference; the map keeps the owning one until dropScope or shutdown.
JSValue JsWorker::scopeObject(quint64 scope) {
    auto it = _scopes.find(scope);
    if (it == _scopes.end()) {
        // No prototype: names such as toString must reach the globals, not Object.prototype.
        JSValue object = JS_NewObjectProto(_context, JS_NULL);
        // The names must exist on the object, even as undefined: inside `with`, an assignment to
        // `result` reaches the scope only if it has such a property, and would otherwise go to the
        // global shared by all operations.
        for (const char* name : {"params", "config", "result"}) JS_SetPropertyStr(_context, object, name, JS_UNDEFINED);
        it = _scopes.emplace(scope, object).first;
    }
    return it->second;
}

void JsWorker::evaluate(quint64 id, const QString& code, bool anonymous, quint64 scope) {
    if (!_context || _broken) {
        _outbox.finished(id, false, nullptr, {QStringLiteral("脚本引擎未启动"), {}});
        return;
    }
    beginSlice(id);
    // Each operation's params, config and result live in its scope object; the globals mirror the
    // scope that ran last, for helpers of loadJs that read them.
    JSValue object = scopeObject(scope);
    JSValue global = JS_GetGlobalObject(_context);
    // Replaced for each evaluation. A script still waiting from an earlier one keeps its own
    // scope, because `with` took the object when it was entered.
    JS_DefinePropertyValueStr(_context, global, "__K_SCOPE", JS_DupValue(_context, object),
                              JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
    for (const char* name : {"params", "config", "result"})
        JS_SetPropertyStr(_context, global, name, JS_GetPropertyStr(_context, object, name));
    JS_FreeValue(_context, global);

    // The line feed before the closing brace lets a script end in a // comment.
    const std::string body = code.toStdString();
    // The anonymous form is a function body, so it needs a return: "return 1+1" yields a promise
    // of 2. The plain form yields the value of its last statement, so "1+1" gives 2 directly.
    const std::string source =
        anonymous ? "with(__K_SCOPE){(async()=>{" + body + "\n})()}" : "with(__K_SCOPE){" + body + "\n}";
    JSValue value = JS_Eval(_context, source.data(), source.size(), "<rule>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(value)) {
        finish(id, false, nullptr, JsValue::takeException(_context));
    } else if (JS_IsPromise(value)) {
        // The list takes over the promise's reference. The entry is made before endSlice runs, so
        // that this first slice is charged to it if it is still pending.
        _evaluations.push_back({id, value, {}});
    } else {
        Json converted = toHost(value);
        finish(id, true, std::move(converted), {});
        JS_FreeValue(_context, value);
    }
    pump();
    endSlice();
    checkHealth();
}

// Answers a promise made by hostMessage. An unknown call number, or a runtime already broken, is
// ignored.
void JsWorker::settle(quint64 call, bool ok, const Json& value, const QString& error) {
    const auto it = _hostCalls.find(call);
    if (it == _hostCalls.end() || !_context || _broken) return;
    beginSlice(it->second.evaluation);
    // Copied, because the erase ends the entry. It goes before pump runs the script on, so that
    // checkHealth counts only calls still open.
    const HostCall record = it->second;
    _hostCalls.erase(it);
    JSValue argument = ok ? JsValue::fromJson(_context, value) : JS_NewString(_context, error.toUtf8().constData());
    JSValue outcome = JS_Call(_context, ok ? record.resolve : record.reject, JS_UNDEFINED, 1, &argument);
    JS_FreeValue(_context, outcome);
    JS_FreeValue(_context, argument);
    JS_FreeValue(_context, record.resolve);
    JS_FreeValue(_context, record.reject);
    JS_FreeValue(_context, record.promise);
    // Resolving only queues the script's continuation; this is where it runs.
    pump();
    endSlice();
    checkHealth();
}

// Evaluations still running in the scope hold their own reference through `with`. After shutdown
// the map is empty, so the freed context isn't touched.
void JsWorker::dropScope(quint64 scope) {
    const auto it = _scopes.find(scope);
    if (it == _scopes.end()) return;
    JS_FreeValue(_context, it->second);
    _scopes.erase(it);
}

// Runs jobs until none is left or the runtime is stopped, then reports each settled evaluation in
// the order they began.
void JsWorker::pump() {
    if (!_runtime) return;
    while (!_interrupted->load() && !overrun()) {
        JSContext* context = nullptr;
        const int result = JS_ExecutePendingJob(_runtime, &context);
        if (result == 0) break;
        // The exception of a failed job is dropped, so that it doesn't stay pending for the next
        // call into the context.
        if (result < 0) JS_FreeValue(context, JS_GetException(context));
    }
    for (size_t i = 0; i < _evaluations.size();) {
        if (JS_PromiseState(_context, _evaluations[i].promise) == JS_PROMISE_PENDING) {
            ++i;
            continue;
        }
        const Evaluation done = _evaluations[i];
        // The next entry moves into place i, so the index stays as it is.
        _evaluations.erase(_evaluations.begin() + qsizetype(i));
        report(done);
        JS_FreeValue(_context, done.promise);
    }
}

// The result is converted before finish is entered, so a conversion past the budget shows in
// overrun() there and no success with a null value is sent.
void JsWorker::report(const Evaluation& evaluation) {
    if (overrun()) return;  // checkHealth fails it with the reason
    JSValue result = JS_PromiseResult(_context, evaluation.promise);
    if (JS_PromiseState(_context, evaluation.promise) == JS_PROMISE_FULFILLED)
        finish(evaluation.id, true, toHost(result), {});
    else
        finish(evaluation.id, false, nullptr, JsValue::describe(_context, result));
    JS_FreeValue(_context, result);
}

void JsWorker::finish(quint64 id, bool ok, Json value, JsValue::Failure failure) {
    // A failure caused by the interrupt is reported once, for the whole runtime, by checkHealth.
    if (overrun()) return;
    _outbox.finished(id, ok, std::move(value), std::move(failure));
}

// The deadline is what the evaluation has left: with 30 s allowed and 12 s spent, 18 s from now.
// An id not in the list, as in init or a new evaluation, gets the full time. If nothing is left,
// the deadline is now and the next interrupt check ends the slice.
void JsWorker::beginSlice(quint64 evaluation) {
    _current = evaluation;
    std::chrono::steady_clock::duration spent{};
    for (const Evaluation& e : _evaluations)
        if (e.id == evaluation) spent = e.spent;
    _sliceStart = std::chrono::steady_clock::now();
    _sliceDeadline = _sliceStart + std::max(std::chrono::steady_clock::duration(_limits.compute) - spent,
                                            std::chrono::steady_clock::duration::zero());
    _busySince->store(steadyMs());
}

// Time is taken only between beginSlice and here, so waits on the host cost nothing. An evaluation
// that settled in this slice has already left the list.
void JsWorker::endSlice() {
    _busySince->store(0);
    const auto elapsed = std::chrono::steady_clock::now() - _sliceStart;
    for (Evaluation& evaluation : _evaluations)
        if (evaluation.id == _current) evaluation.spent += elapsed;
}

// QuickJS calls this now and then while script runs; a nonzero answer ends the script with an
// error that it can't catch. A stop asked for through `_interrupted` returns before the deadline
// test, so it isn't recorded as a timeout.
int JsWorker::interruptHandler(JSRuntime*, void* opaque) {
    auto* self = static_cast<JsWorker*>(opaque);
    if (self->_interrupted->load() || self->overrun()) return 1;
    if (std::chrono::steady_clock::now() < self->_sliceDeadline) return 0;
    self->_timedOut = true;
    return 1;
}

// Must follow pump, which leaves no runnable job behind unless it was stopped. A single open host
// call, whichever evaluation made it, holds back the last verdict, since its answer may run code
// that settles the others. `_broken` lets the reason go out only once.
void JsWorker::checkHealth() {
    if (_broken || !_runtime) return;
    QString reason;
    if (_memory.exceeded)
        reason = QStringLiteral("脚本占用的内存超过 %1 MiB,已中止").arg(_limits.memory >> 20);
    else if (_timedOut)
        reason = QStringLiteral("脚本运行超过 %1 秒,已中止").arg(double(_limits.compute.count()) / 1000);
    else if (!_evaluations.empty() && _hostCalls.empty() && !JS_IsJobPending(_runtime))
        // Nothing outside the script is left to answer it: its promise can never settle.
        reason = QStringLiteral("脚本在等待一个永远不会完成的操作,已中止");
    if (reason.isEmpty()) return;
    _broken = true;
    // Keeps pump and the interrupt handler from letting any more script run in this runtime.
    _interrupted->store(true);
    _outbox.broken(reason);
}

// Values go before their context and the context before its runtime, as QuickJS requires.
// Evaluations still open are released without an answer.
void JsWorker::shutdown() {
    if (_context) {
        for (auto& [id, call] : _hostCalls) {
            JS_FreeValue(_context, call.resolve);
            JS_FreeValue(_context, call.reject);
            JS_FreeValue(_context, call.promise);
        }
        _hostCalls.clear();
        for (auto& [id, object] : _scopes) JS_FreeValue(_context, object);
        _scopes.clear();
        for (auto& evaluation : _evaluations) JS_FreeValue(_context, evaluation.promise);
        _evaluations.clear();
        JS_FreeContext(_context);
        _context = nullptr;
    }
    if (_runtime) {
        JS_FreeRuntime(_runtime);
        _runtime = nullptr;
    }
    // Ends the event loop only on the worker's own thread; a destructor run elsewhere leaves that
    // thread's loop alone.
    if (QThread::currentThread() == thread()) QThread::currentThread()->quit();
}

// Every host answer comes back later, from the event loop: the script gets a promise, which
// stays referenced here until it settles.
JSValue JsWorker::hostMessage(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    JsWorker* self = workerOf(context);
    JSValue functions[2];
    JSValue promise = JS_NewPromiseCapability(context, functions);
    if (JS_IsException(promise)) return promise;
    // Numbers start at 1 and are not reused, so a late answer can't settle another call.
    const quint64 call = ++self->_nextCall;
    Json message = argc > 0 ? self->toHost(argv[0]) : Json::array();
    // The conversion may have passed the budget. The call is not yet recorded, so its three
    // references are released here and the host never hears of it.
    if (self->overrun()) {
        JS_FreeValue(context, functions[0]);
        JS_FreeValue(context, functions[1]);
        JS_FreeValue(context, promise);
        return JS_ThrowRangeError(context, "out of memory");
    }
    // Recorded before it is posted, with a second reference to the promise, as the first goes to
    // the script. The slice's evaluation is kept so that the answer's run is charged to it.
    self->_hostCalls.emplace(call, HostCall{JS_DupValue(context, promise), functions[0], functions[1], self->_current});
    self->_outbox.hostCall(call, std::move(message));
    return promise;
}

JSValue JsWorker::consoleMessage(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    JsWorker* self = workerOf(context);
    Json arguments = argc > 0 ? self->toHost(argv[0]) : Json::array();
    // The first element is the level: ["warn", "x", 3] is sent as level "warn" with ["x", 3].
    // Anything but a filled array is dropped, also the null that toHost gives past the budget.
    if (arguments.is_array() && !arguments.empty()) {
        const Json level = arguments.front();
        arguments.erase(arguments.begin());
        self->_outbox.console(level.is_string() ? QString::fromStdString(level.get<std::string>()) : QString(),
                              std::move(arguments));
    }
    JSValue functions[2];
    JSValue promise = JS_NewPromiseCapability(context, functions);
    if (JS_IsException(promise)) return promise;
    // Resolved at once, since no answer will come. It gets no entry in `_hostCalls`, so console
    // output never counts as something an evaluation waits on.
    JSValue outcome = JS_Call(context, functions[0], JS_UNDEFINED, 0, nullptr);
    JS_FreeValue(context, outcome);
    JS_FreeValue(context, functions[0]);
    JS_FreeValue(context, functions[1]);
    return promise;
}

JSValue JsWorker::loadLibrary(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 1) return JS_UNDEFINED;
    const std::string name = JsValue::toUtf8(context, argv[0]);
    const std::string& source = ScriptLibraries::text(name);
    if (source.empty()) return JS_ThrowReferenceError(context, "no script library %s", name.c_str());
    // Evaluated in the global scope, so what the library defines there is visible to later
    // scripts. Nothing remembers a load: a second call for the same name runs the source again.
    JSValue value = JS_Eval(context, source.data(), source.size(), name.c_str(), JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(value)) return value;
    JS_FreeValue(context, value);
    return JS_UNDEFINED;
}

JSValue JsWorker::randomValues(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 1) return JS_UNDEFINED;
    size_t offset = 0, length = 0, unit = 0;
    // Offset and length are in bytes, so a view of four 32-bit elements gets 16 random bytes, and
    // the rest of its buffer stays untouched.
    JSValue buffer = JS_GetTypedArrayBuffer(context, argv[0], &offset, &length, &unit);
    if (JS_IsException(buffer)) return buffer;
    size_t size = 0;
    std::uint8_t* data = JS_GetArrayBuffer(context, &size, buffer);
    if (data && offset + length <= size)
        for (size_t i = 0; i < length; ++i)
            data[offset + i] = static_cast<std::uint8_t>(QRandomGenerator::system()->generate());
    JS_FreeValue(context, buffer);
    return JS_UNDEFINED;
}
