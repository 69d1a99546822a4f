/*
 * Pins down the byte format exchanged with the companion library and the rule that RustLib is
 * initialised once. A helper pairs a Writer on a growing heap buffer with a Reader over the bytes
 * written, so tests can compare exact bytes, read them back or cut them short. The last test
 * depends on process-wide state and skips itself when that state is already set.
 */
#include "modules/companion/companion_interface.h"

#include <gtest/gtest.h>
#include <cstdlib>

using namespace Companion;

namespace {

// Doubles the capacity, or goes straight to the needed size if larger: from 8 bytes, a need of 9
// gives 16 and a need of 40 gives 40. realloc keeps the bytes already written.
Writer::Buffer grow(void*, Writer::Buffer current, std::int32_t needed) {
    const std::int32_t capacity = std::max(needed, current.capacity * 2);
    return {static_cast<std::uint8_t*>(std::realloc(current.data, std::size_t(capacity))), capacity};
}

struct Encoded {
    // Eight bytes are too few for the messages below, so encoding them also exercises grow.
    Writer writer{{static_cast<std::uint8_t*>(std::malloc(8)), 8}, grow, nullptr};
    // Asks the writer for its current buffer, since realloc may have moved the first one.
    ~Encoded() { std::free(writer.buffer().data); }
    std::string hex() const {
        std::string out;
        char piece[4];
        for (std::int32_t i = 0; i < writer.length(); ++i) {
            std::snprintf(piece, sizeof piece, "%02X", writer.buffer().data[i]);
            out += piece;
        }
        return out;
    }
    // Make the reader after the last write: its length is fixed here and a later grow may move the
    // bytes.
    Reader reader() const { return Reader(writer.buffer().data, std::size_t(writer.length())); }
};

}  // namespace

TEST(Wire, RequestLayout) {
    Encoded e;
    RustRequest request;
    request.url = "a";
    request.id = 1;
    write(e.writer, request);
    // 43 = 5 + 8 + 1 + 4 + 4 + 4 + 1 + 8 + 8, the rows below. Numbers are little-endian, and text
    // is a four-byte length followed by its bytes.
    EXPECT_EQ(e.writer.length(), 43);
    EXPECT_EQ(e.hex(),
              "0100000061"
              "0100000000000000"
              "00"
              "00000000"
              "00000000"
              "00000000"
              "00"
              "0F00000000000000"
              "0F00000000000000");
    Reader r = e.reader();
    const RustRequest back = readRequest(r);
    EXPECT_EQ(back.url, "a");
    EXPECT_EQ(back.timeout, 15);
    EXPECT_FALSE(back.proxy);
}

TEST(Wire, MessagesRoundTripAndTruncationFails) {
    Encoded e;
    RustHttpMessage message;
    message.messageType = MessageType::response;
    // The repeated header name must survive as two entries, and the negative id checks that the
    // sign is kept.
    message.response = RustResponse{404, 12, {{"set-cookie", "a=1"}, {"set-cookie", "b=2"}}, -7};
    write(e.writer, message);
    {
        Reader r = e.reader();
        const RustHttpMessage back = readMessage(r);
        ASSERT_TRUE(back.response);
        EXPECT_EQ(back.response->status, 404);
        EXPECT_EQ(back.response->headers.size(), 2u);
        EXPECT_EQ(back.response->id, -7);
        EXPECT_EQ(r.remaining(), 0u);
    }
    // Every cut of the message is refused, none reads past the end.
    for (std::int32_t cut = 0; cut < e.writer.length(); ++cut) {
        Reader r(e.writer.buffer().data, std::size_t(cut));
        EXPECT_THROW(readMessage(r), WireError) << cut;
    }
    // A message type outside the three fails the message.
    std::uint8_t bad[] = {3, 0, 0, 0, 0, 0, 0};
    Reader r(bad, sizeof bad);
    EXPECT_THROW(readMessage(r), WireError);
}

TEST(Wire, TextMustBeUtf8) {
    EXPECT_TRUE(isValidUtf8("你好"));
    EXPECT_FALSE(isValidUtf8("\xC4\xE3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
    // The length prefix is right, so the encoding alone can cause the failure: 0xC4 opens a
    // two-byte sequence that 0xE3 cannot continue.
    std::uint8_t text[] = {2, 0, 0, 0, 0xC4, 0xE3};
    Reader r(text, sizeof text);
    EXPECT_THROW(r.text(), WireError);
}

#include "companion/rust_api.h"
#include "support/run_task.h"

TEST(RustLibState, CallsBeforeInitFailAndInitHappensOnce) {
    RustLib& lib = RustLib::instance();
    // The first checks need a library that was never initialised in this process.
    if (lib.isInitialised()) GTEST_SKIP() << "initialised by an earlier test";
    try {
        RustApi::convText(u"書"_qs, ConvType::zhCn);
        ADD_FAILURE() << "no failure";
    } catch (const CompanionError& error) {
        EXPECT_EQ(error.kind(), CompanionError::Kind::State);
    }
    // A call that returns a task reports the same condition when the task is run.
    EXPECT_THROW(runTask(RustApi::decodeMwComic(QByteArray())), CompanionError);
    runTask(lib.init());
    try {
        runTask(lib.init());
        ADD_FAILURE() << "no failure";
    } catch (const CompanionError& error) {
        EXPECT_EQ(error.kind(), CompanionError::Kind::State);
    }
    // The refused second init must leave the library usable.
    EXPECT_EQ(RustApi::convText(u"書"_qs, ConvType::zhCn), u"书"_qs);
}
