// Loads the companion library and carries calls to it: synchronous calls, replies on ports, the message stream.
#pragma once
#include "modules/companion/companion_interface.h"
#include "utils/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

class CompanionError : public std::runtime_error {
public:
    enum class Kind {
        State,        // not initialised, initialised twice, or out of step with the library
        Load,         // the library file or one of its entry points is missing
        Call,         // the library reported a failure
        Panic,        // the library failed unexpectedly
        Unsupported,  // a reply of an unknown kind
        Decode,       // a reply that cannot be read
    };
    CompanionError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

class RustLib {
public:
    static RustLib& instance();

    // Once per process; fails when the library is missing or does not match this program.
    Task<> init();
    bool isInitialised() const { return _initialised; }

    using Arguments = std::function<void(Companion::Writer&)>;
    // Calls the library and blocks until it returns; the reply's payload goes to `read`.
    void callSync(Companion::Function function, const Arguments& arguments,
                  const std::function<void(Companion::Reader&)>& read);
    // The reply's payload, once the library posts it.
    Task<QByteArray> callAsync(Companion::Function function, Arguments arguments);

    // A port that takes any number of messages until it is closed; the handler runs on the event loop.
    std::int64_t openPort(std::function<void(QByteArray)> handler);
    void closePort(std::int64_t port);

    // Reads a reply envelope; throws for anything but success. `endOfStream` reports action 2.
    static Companion::Reader openReply(const QByteArray& reply, Companion::Function function,
                                       bool* endOfStream = nullptr);

private:
    RustLib() = default;
    void requireInitialised() const;
    Companion::Writer startArguments();

    bool _initialised = false;
    Companion::AllocateFn _allocate = nullptr;
    Companion::ResizeFn _resize = nullptr;
    Companion::CallSyncFn _callSync = nullptr;
    Companion::CallAsyncFn _callAsync = nullptr;
    Companion::ReleaseFn _release = nullptr;
};
