// The worker side of a script engine: one QuickJS runtime, created, used and freed on its own thread.
#pragma once
#include "api/script/js_value.h"
#include "utils/json.h"

#include <quickjs.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class JsWorker : public QObject {
    Q_OBJECT
public:
    // How the worker answers. Called on the worker thread; each must post to the engine's thread.
    struct Outbox {
        std::function<void(quint64 id, bool ok, Json value, JsValue::Failure failure)> finished;
        std::function<void(quint64 call, Json message)> hostCall;
        std::function<void(QString level, Json arguments)> console;
        // The runtime went past a bound or can no longer settle what it holds: every evaluation fails
        // with the reason, and the runtime must be replaced.
        std::function<void(QString reason)> broken;
    };

    // What one runtime may use: script time per evaluation, not counting its waits on the host; memory,
    // its results' conversion included; and the whole time of one evaluation, its waits included.
    struct Limits {
        std::chrono::milliseconds compute{30'000};
        std::size_t memory = std::size_t(512) << 20;
        std::chrono::milliseconds wall{60'000};
    };

    // Every allocation of the runtime passes here, so that the limit holds however the script allocates.
    struct MemoryBudget {
        std::size_t used = 0;
        std::size_t limit = 0;
        bool exceeded = false;
    };

    // `busySince` holds when the slice at work began (milliseconds of the steady clock), 0 between
    // slices: the engine sees from it a slice that the interrupt cannot end.
    JsWorker(Outbox outbox, std::shared_ptr<std::atomic<bool>> interrupted,
             std::shared_ptr<std::atomic<qint64>> busySince, Limits limits);
    static qint64 steadyMs();
    ~JsWorker() override;

    // All of these run on the worker thread, through queued calls.
    void init(quint64 id, const QString& loadJs, const QString& coverDecryptJs);
    void evaluate(quint64 id, const QString& code, bool anonymous, quint64 scope);
    void settle(quint64 call, bool ok, const Json& value, const QString& error);
    void dropScope(quint64 scope);
    // Frees the runtime and ends the thread's event loop.
    void shutdown();

private:
    struct HostCall {
        JSValue promise;
        JSValue resolve;
        JSValue reject;
        quint64 evaluation;  // the one whose slice asked, and whose slice its answer is
    };
    struct Evaluation {
        quint64 id;
        JSValue promise;
        std::chrono::steady_clock::duration spent{};  // script time so far, over all its slices
    };
    static const JSMallocFunctions allocator;

    static JSValue hostMessage(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue consoleMessage(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue loadLibrary(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue randomValues(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);

    bool run(const std::string& source, const char* name);  // a plain script; false with the failure kept
    JSValue scopeObject(quint64 scope);
    void pump();
    void report(const Evaluation& evaluation);
    void finish(quint64 id, bool ok, Json value, JsValue::Failure failure);

    // Each entry from the event loop into the runtime is one slice, on behalf of one evaluation: it may
    // run until that evaluation reaches the compute limit, and only that one is charged for it.
    void beginSlice(quint64 evaluation);
    void endSlice();
    // A script value as the host's JSON, within what is left of the memory budget.
    Json toHost(JSValueConst value);
    static int interruptHandler(JSRuntime* runtime, void* self);
    bool overrun() const { return _timedOut || _memory.exceeded; }
    // After each slice: a runtime past a limit, or one whose evaluations wait on nothing that can
    // still happen, is reported broken.
    void checkHealth();

    Outbox _outbox;
    std::shared_ptr<std::atomic<bool>> _interrupted;
    Limits _limits;
    MemoryBudget _memory;
    std::chrono::steady_clock::time_point _sliceStart;
    std::chrono::steady_clock::time_point _sliceDeadline;
    quint64 _current = 0;  // the evaluation of the slice at work
    std::shared_ptr<std::atomic<qint64>> _busySince;
    bool _timedOut = false;
    bool _broken = false;
    JSRuntime* _runtime = nullptr;
    JSContext* _context = nullptr;
    JsValue::Failure _lastFailure;
    quint64 _nextCall = 0;
    std::unordered_map<quint64, HostCall> _hostCalls;
    std::unordered_map<quint64, JSValue> _scopes;
    std::vector<Evaluation> _evaluations;
};
