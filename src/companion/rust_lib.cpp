/*
 * Loads the companion library, checks that its interface matches and carries calls to it.
 * callSync() gets its reply directly, while callAsync() opens a port, waits for the library to
 * post to it and closes it again. Posts may come from any thread; they are copied and queued to
 * the event loop, where the port's handler runs. The port table is shared under one mutex. init()
 * must have succeeded before a call is made, otherwise the call throws.
 */
#include "companion/rust_lib.h"

#include "platform/modules.h"
#include "utils/background.h"
#include "utils/completion.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QPointer>
#include <map>
#include <mutex>

using namespace Companion;

namespace {

// Ports live on the event loop; the library may post to them from any thread.
struct Ports {
    std::mutex mutex;
    std::map<std::int64_t, std::function<void(QByteArray)>> handlers;
    // Incremented before use, so the first port is 1 and 0 can stand for no port.
    std::int64_t next = 0;
    QPointer<QObject> receiver;
};

Ports& ports() {
    static Ports instance;
    return instance;
}

// Called by the library on a thread of its choosing. The result is false when the port is closed
// or there is no receiver; true means queued, not yet handled.
bool postToPort(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
    Ports& all = ports();
    // The bytes are copied because the handler runs after this function has returned. A negative
    // length counts as empty.
    QByteArray bytes(reinterpret_cast<const char*>(data), std::max(length, 0));
    const std::lock_guard lock(all.mutex);
    if (!all.handlers.count(port) || !all.receiver) return false;
    QMetaObject::invokeMethod(
        all.receiver.data(),
        [port, bytes = std::move(bytes)] {
            std::function<void(QByteArray)> handler;
            {
                const std::lock_guard inner(ports().mutex);
                // The port is looked up again because it may have been closed while the call was
                // queued.
                const auto it = ports().handlers.find(port);
                if (it == ports().handlers.end()) return;
                // The handler is copied and called without the lock: it may close its own port,
                // which takes the same mutex and destroys the stored function.
                handler = it->second;
            }
            handler(bytes);
        },
        Qt::QueuedConnection);
    return true;
}

ShutdownCallback shutdownCallback = nullptr;

void runShutdown() {
    if (shutdownCallback) shutdownCallback(nullptr);
    // The lock is taken after the shutdown callback, so a post made during that callback can still
    // take the mutex.
    const std::lock_guard lock(ports().mutex);
    ports().handlers.clear();
}

Writer::Buffer growInLibrary(void* context, Writer::Buffer current, std::int32_t needed) {
    const auto resize = reinterpret_cast<ResizeFn>(context);
    // Doubles the buffer or takes what is needed, whichever is more: from 8 bytes, a need of 9
    // gives 16 and a need of 40 gives 40. Above half of INT32_MAX doubling would overflow, so the
    // maximum is used.
    const std::int32_t capacity = std::max(needed, current.capacity > INT32_MAX / 2 ? INT32_MAX : current.capacity * 2);
    std::uint8_t* data = resize(current.data, current.capacity, capacity);
    if (!data) throw CompanionError(CompanionError::Kind::Call, u"伴随库无法分配内存"_qs);
    return {data, capacity};
}

QString functionName(Function function) { return QString::number(int(function)); }

}  // namespace

RustLib& RustLib::instance() {
    static RustLib lib;
    return lib;
}

// A second call after success throws. A failed attempt leaves _initialised false, so init() can be
// called again.
Task<> RustLib::init() {
    if (_initialised) throw CompanionError(CompanionError::Kind::State, u"伴随库已经初始化"_qs);
    // Static, so the background task can use it without a capture and it outlives this coroutine.
    static QLibrary library;
    library.setFileName(Modules::path(u"rust_lib_korvi"_qs));
    // Linking the library and its many dependencies takes a while: it happens off the event loop,
    // so that a start can open the database meanwhile.
    if (!co_await inBackground([] { return library.load(); })) {
        Modules::logLoadFailure(library);
        throw CompanionError(CompanionError::Kind::Load, u"伴随库未正确加载，程序的安装不完整"_qs);
    }
    const auto resolve = [&](const char* name) {
        QFunctionPointer function = library.resolve(name);
        if (!function)
            throw CompanionError(CompanionError::Kind::Load, u"伴随库未正确加载: 缺少 "_qs + QString::fromLatin1(name));
        return function;
    };
    // Every entry point is resolved before the first one is called, so a library lacking one is
    // refused before it has run any of them.
    const auto contentHash = reinterpret_cast<ContentHashFn>(resolve(contentHashName));
    const auto allocate = reinterpret_cast<AllocateFn>(resolve(allocateName));
    const auto resize = reinterpret_cast<ResizeFn>(resolve(resizeName));
    const auto callSync = reinterpret_cast<CallSyncFn>(resolve(callSyncName));
    const auto callAsync = reinterpret_cast<CallAsyncFn>(resolve(callAsyncName));
    const auto release = reinterpret_cast<ReleaseFn>(resolve(releaseName));
    const auto initMessaging = reinterpret_cast<InitMessagingFn>(resolve(initMessagingName));
    const auto storePost = reinterpret_cast<StorePostFn>(resolve(storePostName));
    const auto shutdownFactory = reinterpret_cast<ShutdownCallbackFn>(resolve(shutdownCallbackName));

    // Compared before arguments or replies are exchanged, since both sides must agree on function
    // numbers and layout.
    if (contentHash() != interfaceHash())
        throw CompanionError(CompanionError::Kind::State, u"程序与伴随库的接口不一致"_qs);

    {
        const std::lock_guard lock(ports().mutex);
        // Queued handlers run on this object's thread, so init() must get here on the event loop's
        // thread. The application owns the object.
        if (!ports().receiver) ports().receiver = new QObject(QCoreApplication::instance());
    }
    // Handed over after the receiver exists, because postToPort() turns posts away without one.
    storePost(&postToPort);
    static const Messaging messaging{1};
    (void)initMessaging(&messaging);
    shutdownCallback = shutdownFactory();
    qAddPostRoutine(&runShutdown);

    // The members are set last, so an exception above leaves none of them half filled.
    _allocate = allocate;
    _resize = resize;
    _callSync = callSync;
    _callAsync = callAsync;
    _release = release;
    _initialised = true;
    co_return;
}

void RustLib::requireInitialised() const {
    if (!_initialised) throw CompanionError(CompanionError::Kind::State, u"请先初始化伴随库"_qs);
}

Writer RustLib::startArguments() {
    // Argument buffers come from the library's own allocator and grow through its resize function;
    // nothing on this side frees them after a call.
    std::uint8_t* data = _allocate(8);
    if (!data) throw CompanionError(CompanionError::Kind::Call, u"伴随库无法分配内存"_qs);
    return Writer({data, 8}, &growInLibrary, reinterpret_cast<void*>(_resize));
}

Reader RustLib::openReply(const QByteArray& reply, Function function, bool* endOfStream) {
    Reader reader(reinterpret_cast<const std::uint8_t*>(reply.constData()), std::size_t(reply.size()));
    try {
        const std::uint8_t action = reader.byte();
        switch (Action(action)) {
            // The reader is returned just past the status byte, at the start of the content.
            case Action::success: return reader;
            case Action::endOfStream:
                // A caller that passes no flag does not expect a stream, so an end marker is
                // reported to it as an unknown message.
                if (endOfStream) {
                    *endOfStream = true;
                    return reader;
                }
                break;
            case Action::error: throw CompanionError(CompanionError::Kind::Call, QString::fromStdString(reader.text()));
            case Action::panic:
                throw CompanionError(CompanionError::Kind::Panic, QString::fromStdString(reader.text()));
        }
        throw CompanionError(CompanionError::Kind::Unsupported,
                             u"伴随库回复了未知消息 %1 (函数 %2)"_qs.arg(action).arg(functionName(function)));
    } catch (const WireError& error) {
        throw CompanionError(CompanionError::Kind::Decode,
                             u"伴随库的回复无法读取: "_qs + QString::fromUtf8(error.what()));
    }
}

void RustLib::callSync(Function function, const Arguments& arguments, const std::function<void(Reader&)>& read) {
    requireInitialised();
    Writer writer = startArguments();
    arguments(writer);
    const Reply reply =
        _callSync(std::int32_t(function), writer.buffer().data, writer.buffer().capacity, writer.length());
    // The reply is read in place and handed back on every way out.
    struct Release {
        ReleaseFn release;
        Reply reply;
        ~Release() { release(reply); }
    } const guard{_release, reply};
    // This wraps the library's memory without copying. It is valid until the guard releases the
    // reply, so read must copy whatever it keeps.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(reply.data), reply.length);
    Reader reader = openReply(bytes, function);
    try {
        read(reader);
    } catch (const WireError& error) {
        throw CompanionError(CompanionError::Kind::Decode,
                             u"伴随库的回复无法读取: "_qs + QString::fromUtf8(error.what()));
    }
}

Task<QByteArray> RustLib::callAsync(Function function, Arguments arguments) {
    requireInitialised();
    Completion<QByteArray> reply;
    // The port is opened before the call, so that even an immediate reply finds its handler.
    const std::int64_t port = openPort([reply](QByteArray bytes) mutable { reply.complete(std::move(bytes)); });
    try {
        Writer writer = startArguments();
        arguments(writer);
        _callAsync(std::int32_t(function), port, writer.buffer().data, writer.buffer().capacity, writer.length());
    } catch (...) {
        // No reply will come if writing the arguments or the call itself throws, so the port is
        // closed here.
        closePort(port);
        throw;
    }
    QByteArray bytes = co_await reply;
    // Closed before the reply is opened, since openReply() throws on an error status and would
    // leave the port behind.
    closePort(port);
    Reader reader = openReply(bytes, function);
    // Cuts off what openReply() consumed: of a 10-byte reply with 9 bytes remaining, the content
    // starts at offset 1.
    co_return bytes.sliced(qsizetype(std::size_t(bytes.size()) - reader.remaining()));
}

std::int64_t RustLib::openPort(std::function<void(QByteArray)> handler) {
    const std::lock_guard lock(ports().mutex);
    const std::int64_t port = ++ports().next;
    ports().handlers.emplace(port, std::move(handler));
    return port;
}

// Closing a port twice has no effect, and posts still queued for it are dropped on delivery.
void RustLib::closePort(std::int64_t port) {
    const std::lock_guard lock(ports().mutex);
    ports().handlers.erase(port);
}
