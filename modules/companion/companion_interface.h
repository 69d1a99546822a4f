// The interface of the companion library: entry points, function numbers, records and their wire form.
//
// Both sides build against this one header, so the interface hash that they compare at start-up
// is the same text. Plain C++ only: the library and the host both include it.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Companion {

// Bumped with every change below that alters what crosses the boundary.
inline constexpr std::string_view interfaceText =
    "korvi-companion 1: convText cssCreateParser cssGetElements cssRemoveParser decodeJmComic decodeMwComic "
    "decodeRmComic httpRequestStream setHttpStreamSink xpathCreateParser xpathGetElements xpathRemoveParser; "
    "MessageType response responseData complete; ConvType zhCn zhTw; RustHttpMethod get post put delete head";

// The 32-bit FNV-1a hash of interfaceText: each byte is mixed in by xor, then multiplied, with
// unsigned wrap-around. The cast to signed matches what ContentHashFn returns. Being constexpr, it
// can be computed while compiling.
constexpr std::int32_t interfaceHash() {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : interfaceText) hash = (hash ^ std::uint8_t(c)) * 0x01000193u;
    return std::int32_t(hash);
}

// These numbers cross the boundary as the first argument of a call, so an existing one must keep
// its value. They follow the order of the names in interfaceText, counted from 1.
enum class Function : std::int32_t {
    convText = 1,
    cssCreateParser = 2,
    cssGetElements = 3,
    cssRemoveParser = 4,
    decodeJmComic = 5,
    decodeMwComic = 6,
    decodeRmComic = 7,
    httpRequestStream = 8,
    setHttpStreamSink = 9,
    xpathCreateParser = 10,
    xpathGetElements = 11,
    xpathRemoveParser = 12,
};

enum class Action : std::uint8_t { success = 0, error = 1, endOfStream = 2, panic = 3 };

// Values run from 0 without gaps, because Reader::enumeration accepts exactly the range from 0 up
// to a given count. A fourth value here needs the 3 in readMessage raised.
enum class MessageType : std::int32_t { response = 0, responseData = 1, complete = 2 };
enum class ConvType : std::int32_t { zhCn = 0, zhTw = 1 };
// The underscore is there because delete is a C++ keyword. A new method needs the 5 in readRequest
// raised too.
enum class RustHttpMethod : std::int32_t { get = 0, post = 1, put = 2, delete_ = 3, head = 4 };

// A failed request's text in a completion message: one of these kinds, ": ", then the library's words.
inline constexpr std::string_view failureKinds[] = {"connectionTimeout", "sendTimeout", "receiveTimeout",
                                                    "badCertificate",    "badResponse", "cancelled",
                                                    "connectionError",   "other"};

// ---- Entry points, looked up by these names ----
struct Reply {
    // Crosses the boundary by value and goes back the same way through ReleaseFn.
    std::uint8_t* data;
    std::int32_t length;
};
// Called by the library, from any thread, to hand one message to a host port; false when the port is gone.
using PostFunction = bool (*)(std::int64_t port, const std::uint8_t* data, std::int32_t length);
// What the library needs of the host's messaging besides the post function.
struct Messaging {
    std::int32_t version;
};
using ShutdownCallback = void (*)(void*);

// Lookup by name carries no type, so the compiler cannot notice a name paired with the wrong
// function type below. Change a name and its type together.
inline constexpr char contentHashName[] = "korvi_companion_content_hash";
inline constexpr char allocateName[] = "korvi_companion_allocate";
inline constexpr char resizeName[] = "korvi_companion_resize";
inline constexpr char callSyncName[] = "korvi_companion_call_sync";
inline constexpr char callAsyncName[] = "korvi_companion_call_async";
inline constexpr char releaseName[] = "korvi_companion_release";
inline constexpr char initMessagingName[] = "korvi_companion_init_messaging";
inline constexpr char storePostName[] = "korvi_companion_store_post";
inline constexpr char shutdownCallbackName[] = "korvi_companion_shutdown_callback";

using ContentHashFn = std::int32_t (*)();
using AllocateFn = std::uint8_t* (*)(std::int32_t capacity);
using ResizeFn = std::uint8_t* (*)(std::uint8_t* buffer, std::int32_t oldCapacity, std::int32_t newCapacity);
// The buffer passes to the library with the call.
using CallSyncFn = Reply (*)(std::int32_t function, std::uint8_t* buffer, std::int32_t capacity, std::int32_t length);
using CallAsyncFn = void (*)(std::int32_t function, std::int64_t replyPort, std::uint8_t* buffer, std::int32_t capacity,
                             std::int32_t length);
using ReleaseFn = void (*)(Reply reply);
using InitMessagingFn = std::int64_t (*)(const Messaging* messaging);
using StorePostFn = void (*)(PostFunction post);
using ShutdownCallbackFn = ShutdownCallback (*)();

// ---- Wire format: little-endian, length-prefixed, no padding ----

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Declared early because Reader::text uses it; the definition follows the class.
bool isValidUtf8(std::string_view text);

// Writes values back to back; `grow` moves the bytes to a buffer of at least the given capacity.
class Writer {
public:
    // Holds the room available, not the bytes used; those are counted by the Writer.
    struct Buffer {
        std::uint8_t* data = nullptr;
        std::int32_t capacity = 0;
    };
    using Grow = Buffer (*)(void* context, Buffer current, std::int32_t needed);

    // The Writer neither allocates nor frees. Memory comes from the caller and from `grow`, and
    // `context` is handed to `grow` untouched.
    Writer(Buffer buffer, Grow grow, void* context) : _buffer(buffer), _grow(grow), _context(context) {}

    void boolean(bool value) { byte(value ? 1 : 0); }
    void byte(std::uint8_t value) { raw(&value, 1); }
    void u16(std::uint16_t value) { little(value, 2); }
    // Negative numbers travel as two's complement: -2 is written as fe ff ff ff.
    void i32(std::int32_t value) { little(std::uint64_t(std::uint32_t(value)), 4); }
    void i64(std::int64_t value) { little(std::uint64_t(value), 8); }
    // A four-byte length, then the bytes: "ab" becomes 02 00 00 00 61 62. Empty data is just four
    // zero bytes.
    void bytes(const void* data, std::size_t size) {
        i32(std::int32_t(size));
        raw(data, size);
    }
    // Same form as bytes, with no check here; Reader::text refuses what is not UTF-8.
    void text(std::string_view value) { bytes(value.data(), value.size()); }
    template <class Enum>
    void enumeration(Enum value) {
        // Takes four bytes whatever the enum's own underlying type is.
        i32(std::int32_t(value));
    }

    // Fetch this after the last write, since growing may have replaced the buffer given to the
    // constructor.
    Buffer buffer() const { return _buffer; }
    std::int32_t length() const { return _length; }

private:
    // Shifting instead of copying memory makes the result independent of the machine's byte order:
    // 0x1234 as two bytes is 34 then 12.
    void little(std::uint64_t value, int size) {
        std::uint8_t out[8];
        for (int i = 0; i < size; ++i) out[i] = std::uint8_t(value >> (8 * i));
        raw(out, std::size_t(size));
    }
    void raw(const void* data, std::size_t size) {
        // Compared by subtraction, because adding first could overflow the 32-bit length. With 10
        // bytes written, at most INT32_MAX - 10 more are accepted.
        if (size > std::size_t(INT32_MAX - _length)) throw WireError("message too large");
        const std::int32_t needed = _length + std::int32_t(size);
        // `grow` has to carry over the bytes written so far, as only the new ones are copied
        // below.
        if (needed > _buffer.capacity) _buffer = _grow(_context, _buffer, needed);
        // An empty view may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (size) std::memcpy(_buffer.data + _length, data, size);
        _length = needed;
    }

    Buffer _buffer;
    Grow _grow;
    void* _context;
    std::int32_t _length = 0;
};

// Reads what a Writer wrote; a value that runs past the end, or malformed UTF-8, is a WireError.
class Reader {
public:
    // Keeps only the pointer, so the message must outlive the Reader and any view taken from it.
    Reader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

    // Any non-zero byte counts as true, though Writer produces only 1.
    bool boolean() { return byte() != 0; }
    std::uint8_t byte() { return std::uint8_t(little(1)); }
    std::uint16_t u16() { return std::uint16_t(little(2)); }
    std::int32_t i32() { return std::int32_t(std::uint32_t(little(4))); }
    std::int64_t i64() { return std::int64_t(little(8)); }
    // Points into the message without copying; bytes and text return copies that can outlive it.
    std::string_view bytesView() {
        const std::int32_t size = i32();
        // The sign is tested first, since a negative size would turn into a huge one in the cast.
        // _at never exceeds _size, so the subtraction cannot wrap.
        if (size < 0 || std::size_t(size) > _size - _at) throw WireError("truncated message");
        std::string_view view(reinterpret_cast<const char*>(_data + _at), std::size_t(size));
        _at += std::size_t(size);
        return view;
    }
    std::string bytes() { return std::string(bytesView()); }
    std::string text() {
        std::string_view view = bytesView();
        if (!isValidUtf8(view)) throw WireError("text is not UTF-8");
        return std::string(view);
    }
    // For lists: refuses a count that the rest of the message could not hold, before the caller
    // allocates for it. With 3 bytes left, a count of 1000 throws.
    std::int32_t count() {
        const std::int32_t n = i32();
        if (n < 0 || std::size_t(n) > _size - _at) throw WireError("truncated message");  // each element >= 1 byte
        return n;
    }
    // `values` is the number of enumerators, so 5 admits 0 to 4. The check comes before the cast,
    // so no value outside the enum's list gets through.
    template <class Enum>
    Enum enumeration(std::int32_t values) {
        const std::int32_t index = i32();
        if (index < 0 || index >= values) throw WireError("enumeration value out of range");
        return Enum(index);
    }
    std::size_t remaining() const { return _size - _at; }

private:
    // The size is checked before a byte is read, and the position moves only on success. The
    // widening before the shift is needed because shifts reach 56 bits.
    std::uint64_t little(int size) {
        if (std::size_t(size) > _size - _at) throw WireError("truncated message");
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint64_t(_data[_at + std::size_t(i)]) << (8 * i);
        _at += std::size_t(size);
        return value;
    }

    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// Accepts only strict UTF-8: no cut-off sequence, overlong form, surrogate or code point above
// 0x10ffff. Empty text is valid.
inline bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t c = s[i];
        std::size_t extra;
        std::uint32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            // `extra` is how many continuation bytes follow; `min` is the smallest code point that
            // needs this length.
            extra = 1, min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, min = 0x10000;
        } else {
            // Either a continuation byte with no lead before it, or a byte from 0xf8 up, which
            // starts nothing in UTF-8.
            return false;
        }
        // The sequence needs extra + 1 bytes. With 2 left and extra 2, it is cut off.
        if (n - i <= extra) return false;
        // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for 1, 2 or 3 extra bytes.
        // For e2 82 ac the code goes 0x2, 0x82, 0x20ac.
        std::uint32_t code = c & (0x3f >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            code = (code << 6) | (s[i + k] & 0x3f);
        }
        // c0 80 decodes to 0, below its min of 0x80, and ed a0 80 to the surrogate 0xd800; both
        // are refused.
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

// ---- Records ----

struct RustHttpHeader {
    std::string name;
    std::string value;
};

struct RustRequest {
    std::string url;
    std::int64_t id = 0;
    bool flag = false;  // the library follows redirects itself only when set
    // Raw bytes, sent without a UTF-8 check, unlike the url.
    std::string body;
    RustHttpMethod method = RustHttpMethod::get;
    std::vector<RustHttpHeader> headers;
    // None and an empty string stay distinct on the wire: a lone 0 byte against a 1 byte with a
    // zero length.
    std::optional<std::string> proxy;
    std::int64_t connectTimeout = 15;  // seconds
    std::int64_t timeout = 15;         // seconds
};

struct RustResponse {
    std::uint16_t status = 0;
    std::int64_t contentLength = -1;  // -1 when the library does not know it
    std::vector<RustHttpHeader> headers;
    std::int64_t id = 0;
};

struct RustResponseData {
    // Raw bytes of any content, so a chunk may end in the middle of a character.
    std::string data;
    std::int64_t id = 0;
};

struct RustComplete {
    std::int64_t id = 0;
    std::optional<std::string> error;
};

// On the wire the three parts have a presence byte each, independent of messageType, so a reader
// can tell from the bytes alone what follows.
struct RustHttpMessage {
    MessageType messageType = MessageType::complete;
    std::optional<RustResponse> response;
    std::optional<RustResponseData> responseData;
    std::optional<RustComplete> complete;
};

// Order and repeated names survive, since the headers are a plain list of pairs.
inline void write(Writer& w, const std::vector<RustHttpHeader>& headers) {
    w.i32(std::int32_t(headers.size()));
    for (const auto& h : headers) {
        w.text(h.name);
        w.text(h.value);
    }
}

inline std::vector<RustHttpHeader> readHeaders(Reader& r) {
    // count has bounded the number by the bytes left before the vector is sized.
    std::vector<RustHttpHeader> headers(std::size_t(r.count()));
    for (auto& h : headers) {
        h.name = r.text();
        h.value = r.text();
    }
    return headers;
}

inline void write(Writer& w, const std::optional<std::string>& text) {
    w.boolean(text.has_value());
    if (text) w.text(*text);
}

inline std::optional<std::string> readOptionalText(Reader& r) {
    if (!r.boolean()) return std::nullopt;
    return r.text();
}

// The order of these calls is the format: nothing in the bytes names a field. readRequest must
// read in the same order, and a change belongs in both together with interfaceText.
inline void write(Writer& w, const RustRequest& q) {
    w.text(q.url);
    w.i64(q.id);
    w.boolean(q.flag);
    w.bytes(q.body.data(), q.body.size());
    w.enumeration(q.method);
    write(w, q.headers);
    write(w, q.proxy);
    w.i64(q.connectTimeout);
    w.i64(q.timeout);
}

inline RustRequest readRequest(Reader& r) {
    // Filled one statement at a time, which fixes the order of the reads; as arguments of one call
    // their order would be unspecified.
    RustRequest q;
    q.url = r.text();
    q.id = r.i64();
    q.flag = r.boolean();
    q.body = r.bytes();
    q.method = r.enumeration<RustHttpMethod>(5);
    q.headers = readHeaders(r);
    q.proxy = readOptionalText(r);
    q.connectTimeout = r.i64();
    q.timeout = r.i64();
    return q;
}

// A successful completion takes 16 bytes: four for the type, two absent parts at one each, then a
// presence byte, the eight-byte id and a 0 for no error.
inline void write(Writer& w, const RustHttpMessage& m) {
    w.enumeration(m.messageType);
    w.boolean(m.response.has_value());
    if (m.response) {
        w.u16(m.response->status);
        w.i64(m.response->contentLength);
        write(w, m.response->headers);
        w.i64(m.response->id);
    }
    w.boolean(m.responseData.has_value());
    if (m.responseData) {
        w.bytes(m.responseData->data.data(), m.responseData->data.size());
        w.i64(m.responseData->id);
    }
    w.boolean(m.complete.has_value());
    if (m.complete) {
        w.i64(m.complete->id);
        write(w, m.complete->error);
    }
}

// Mirrors the write above. Bytes after the last part are not looked at; Reader::remaining tells
// whether there are some.
inline RustHttpMessage readMessage(Reader& r) {
    RustHttpMessage m;
    m.messageType = r.enumeration<MessageType>(3);
    if (r.boolean()) {
        // Filled apart and moved in when complete; a WireError midway leaves through the
        // exception, so no half-read message is returned.
        RustResponse head;
        head.status = r.u16();
        head.contentLength = r.i64();
        head.headers = readHeaders(r);
        head.id = r.i64();
        m.response = std::move(head);
    }
    if (r.boolean()) {
        RustResponseData chunk;
        // Read as bytes, not text, because a body chunk need not be UTF-8.
        chunk.data = r.bytes();
        chunk.id = r.i64();
        m.responseData = std::move(chunk);
    }
    if (r.boolean()) {
        RustComplete end;
        end.id = r.i64();
        end.error = readOptionalText(r);
        m.complete = std::move(end);
    }
    return m;
}

}  // namespace Companion
