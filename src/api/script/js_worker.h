// The worker side of a script engine: one QuickJS runtime, created, used and freed on its own thread.
#pragma once
#include "api/script/js_value.h"
#include "utils/json.h"

#include <quickjs.h>

#include <QObject>
#include <QString>
#include <atomic>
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
    };

    JsWorker(Outbox outbox, std::shared_ptr<std::atomic<bool>> interrupted);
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
    };
    struct Evaluation {
        quint64 id;
        JSValue promise;
    };

    static JSValue hostMessage(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue consoleMessage(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue loadLibrary(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);
    static JSValue randomValues(JSContext* context, JSValueConst self, int argc, JSValueConst* argv);

    bool run(const std::string& source, const char* name);  // a plain script; false with the failure kept
    JSValue scopeObject(quint64 scope);
    void pump();
    void report(const Evaluation& evaluation);

    Outbox _outbox;
    std::shared_ptr<std::atomic<bool>> _interrupted;
    JSRuntime* _runtime = nullptr;
    JSContext* _context = nullptr;
    JsValue::Failure _lastFailure;
    quint64 _nextCall = 0;
    std::unordered_map<quint64, HostCall> _hostCalls;
    std::unordered_map<quint64, JSValue> _scopes;
    std::vector<Evaluation> _evaluations;
};
