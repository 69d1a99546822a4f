// The script engine of one site rule: a QuickJS runtime on a worker thread of its own, with the prelude,
// the bridge to the host and the rule's own scripts.
#pragma once
#include "api/script/js_worker.h"
#include "http/http_types.h"
#include "model/site_rule.h"
#include "utils/completion.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class OperationControl;
class QThread;
class QTimer;

// A script that threw, rejected, or could not run; the message is the script's own error text.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const QString& message, QString stack = {})
        : std::runtime_error(message.toStdString()), _stack(std::move(stack)) {}
    QString stack() const { return _stack; }

private:
    QString _stack;
};

class KorviJsEngine : public QObject {
    Q_OBJECT
public:
    explicit KorviJsEngine(SiteRule site);
    ~KorviJsEngine() override;  // closes

    const SiteRule& siteRule() const { return _site; }
    bool closed() const { return _closed; }

    // Starts the runtime once; evaluations that arrive meanwhile wait for it. A failed start is
    // tried anew by the next call.
    Task<> initEngine();

    // Anonymous code is the body of an async function and gives what it returns; other code is a
    // plain script and gives its last statement's value. `scope` keeps an operation's params, config
    // and result apart from other operations of the same rule (0: the engine's shared scope).
    Task<Json> evaluate(QString code, bool anonymous = true, quint64 scope = 0);

    // Interrupts a running script and fails every evaluation still waiting. A later evaluation
    // starts a fresh runtime.
    void close();

    // A new scope for one operation; dropScope releases it.
    quint64 newScope() { return ++_nextScope; }
    void dropScope(quint64 scope);

    // A header object as texts: non-text values become their JSON text; anything but an object gives none.
    static HeaderList convertHeaders(const Json& value);
    // Puts "await " before the bridge calls that rule authors write as if they were synchronous.
    static QString insertAwaits(const QString& code);

    // The bounds of every runtime started from now on; tests lower them.
    static JsWorker::Limits limits();
    static void setLimits(JsWorker::Limits limits);

private:
    void startRuntime();
    void stopRuntime(const QString& reason);
    void broken(quint64 epoch, const QString& reason);
    void finished(quint64 epoch, quint64 id, bool ok, Json value, const QString& message, const QString& stack);
    void hostCall(quint64 epoch, quint64 call, Json message);
    static Task<> answer(QPointer<KorviJsEngine> self, quint64 epoch, quint64 call, SiteRule site, Json message);

    SiteRule _site;
    bool _closed = false;
    QThread* _thread = nullptr;
    JsWorker* _worker = nullptr;
    std::shared_ptr<std::atomic<bool>> _interrupted;
    std::shared_ptr<std::atomic<qint64>> _busySince;
    quint64 _epoch = 0;
    quint64 _nextId = 0;
    quint64 _nextScope = 0;
    bool _ready = false;
    bool _starting = false;
    quint64 _initId = 0;
    std::vector<Completion<bool>> _initWaiters;
    std::map<quint64, Completion<Json>> _pending;
    std::map<quint64, qint64> _startedAt;  // steady milliseconds, by evaluation
    QTimer* _watchdog = nullptr;
    // While evaluations are pending: one past its whole time, or a slice that the interrupt cannot end
    // (a single long built-in call), ends the runtime at once.
    void watch();
};

// One operation's use of a rule's engine: keeps the engine alive, with a scope of its own.
class JsSession {
public:
    JsSession() = default;
    explicit JsSession(std::shared_ptr<KorviJsEngine> engine);
    ~JsSession();
    JsSession(const JsSession&) = delete;
    JsSession& operator=(const JsSession&) = delete;
    JsSession(JsSession&& other) noexcept;
    JsSession& operator=(JsSession&& other) noexcept;

    explicit operator bool() const { return bool(_engine); }
    KorviJsEngine* engine() const { return _engine.get(); }
    quint64 scope() const { return _scope; }
    // Once the operation is stopped, each evaluation that follows ends it (with Cancelled).
    Task<Json> evaluate(QString code, bool anonymous = true) const;
    void setControl(std::shared_ptr<const OperationControl> control) { _control = std::move(control); }
    bool stopped() const;

private:
    std::shared_ptr<KorviJsEngine> _engine;
    quint64 _scope = 0;
    std::shared_ptr<const OperationControl> _control;
};
