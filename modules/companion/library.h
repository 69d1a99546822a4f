// Inside the companion library: how its functions reply, post messages and run work off the caller's thread.
#pragma once
#include "companion_interface.h"

#include <functional>

namespace Companion {

// A failure that the caller is told about in words (an invalid selector, a stale handle).
class CallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply in memory that the library allocates; the host hands it back to be freed.
class ReplyBuilder {
public:
    explicit ReplyBuilder(Action action = Action::success);
    ~ReplyBuilder();
    ReplyBuilder(const ReplyBuilder&) = delete;
    ReplyBuilder& operator=(const ReplyBuilder&) = delete;
    Writer& writer() { return _writer; }
    Reply take();

private:
    Writer _writer;
};

Reply failureReply(Action action, std::string_view text);

// Runs one function on its arguments; throws on failure (turned into a reply by the caller).
Reply dispatch(Function function, Reader& args);

// Posts a reply to a host port and frees it; false when the host no longer listens.
bool post(std::int64_t port, Reply reply);

// Work that outlives its call; the shutdown callback waits for it.
void runWorker(std::function<void()> work);
bool isStopping();

}  // namespace Companion
