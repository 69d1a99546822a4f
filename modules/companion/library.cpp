// The C entry points of the companion library: buffers, calls, replies and the host's message port.
#include "library.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#define KORVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace Companion {

namespace {

std::atomic<PostFunction> postFunction{nullptr};
std::atomic<bool> stopping{false};

std::mutex workersMutex;
std::condition_variable workersDone;
int workersRunning = 0;

Writer::Buffer growMalloc(void*, Writer::Buffer current, std::int32_t needed) {
    const std::int32_t capacity = std::max(needed, current.capacity > INT32_MAX / 2 ? INT32_MAX : current.capacity * 2);
    auto* data = static_cast<std::uint8_t*>(std::realloc(current.data, std::size_t(std::max(capacity, 1))));
    if (!data) throw std::bad_alloc();
    return {data, capacity};
}

}  // namespace

ReplyBuilder::ReplyBuilder(Action action) : _writer({nullptr, 0}, growMalloc, nullptr) {
    _writer.byte(std::uint8_t(action));
}

ReplyBuilder::~ReplyBuilder() { std::free(_writer.buffer().data); }

Reply ReplyBuilder::take() {
    Reply reply{_writer.buffer().data, _writer.length()};
    _writer = Writer({nullptr, 0}, growMalloc, nullptr);
    return reply;
}

Reply failureReply(Action action, std::string_view text) {
    ReplyBuilder reply(action);
    reply.writer().text(isValidUtf8(text) ? text : std::string_view("failure"));
    return reply.take();
}

bool post(std::int64_t port, Reply reply) {
    const PostFunction function = postFunction.load();
    const bool posted = function && function(port, reply.data, reply.length);
    std::free(reply.data);
    return posted;
}

bool isStopping() { return stopping.load(); }

void runWorker(std::function<void()> work) {
    {
        const std::lock_guard lock(workersMutex);
        ++workersRunning;
    }
    std::thread([work = std::move(work)] {
        work();
        const std::lock_guard lock(workersMutex);
        --workersRunning;
        workersDone.notify_all();
    }).detach();
}

namespace {

// Every failure inside a function becomes a reply; nothing is thrown across the C interface.
Reply guarded(Function function, Reader& args) {
    try {
        return dispatch(function, args);
    } catch (const CallError& error) {
        return failureReply(Action::error, error.what());
    } catch (const WireError& error) {
        return failureReply(Action::error, std::string("bad arguments: ") + error.what());
    } catch (const std::exception& error) {
        return failureReply(Action::panic, error.what());
    } catch (...) {
        return failureReply(Action::panic, "unknown failure");
    }
}

void shutdown(void*) {
    stopping = true;
    std::unique_lock lock(workersMutex);
    workersDone.wait_for(lock, std::chrono::seconds(5), [] { return workersRunning == 0; });
}

}  // namespace

}  // namespace Companion

using namespace Companion;

KORVI_EXPORT std::int32_t korvi_companion_content_hash() { return interfaceHash(); }

KORVI_EXPORT std::uint8_t* korvi_companion_allocate(std::int32_t capacity) {
    return static_cast<std::uint8_t*>(std::malloc(std::size_t(std::max(capacity, 1))));
}

KORVI_EXPORT std::uint8_t* korvi_companion_resize(std::uint8_t* buffer, std::int32_t, std::int32_t newCapacity) {
    return static_cast<std::uint8_t*>(std::realloc(buffer, std::size_t(std::max(newCapacity, 1))));
}

KORVI_EXPORT Reply korvi_companion_call_sync(std::int32_t function, std::uint8_t* buffer, std::int32_t,
                                             std::int32_t length) {
    Reader args(buffer, std::size_t(std::max(length, 0)));
    Reply reply = guarded(Function(function), args);
    std::free(buffer);
    return reply;
}

KORVI_EXPORT void korvi_companion_call_async(std::int32_t function, std::int64_t replyPort, std::uint8_t* buffer,
                                             std::int32_t, std::int32_t length) {
    std::string args(reinterpret_cast<const char*>(buffer), std::size_t(std::max(length, 0)));
    std::free(buffer);
    if (Function(function) == Function::setHttpStreamSink || Function(function) == Function::httpRequestStream) {
        // Quick, and in call order: a request sent after the sink is set must find it.
        Reader reader(reinterpret_cast<const std::uint8_t*>(args.data()), args.size());
        post(replyPort, guarded(Function(function), reader));
        return;
    }
    runWorker([function, replyPort, args = std::move(args)] {
        Reader reader(reinterpret_cast<const std::uint8_t*>(args.data()), args.size());
        post(replyPort, guarded(Function(function), reader));
    });
}

KORVI_EXPORT void korvi_companion_release(Reply reply) { std::free(reply.data); }

KORVI_EXPORT std::int64_t korvi_companion_init_messaging(const Messaging* messaging) {
    return messaging && messaging->version == 1 ? 0 : -1;
}

KORVI_EXPORT void korvi_companion_store_post(PostFunction post) { postFunction = post; }

KORVI_EXPORT ShutdownCallback korvi_companion_shutdown_callback() { return &shutdown; }
