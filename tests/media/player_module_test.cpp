// The player module's C interface on its own: the version handshake, a refused option, and an instance that
// goes while its queue is full.
#include "media/player_library.h"

#include "platform/modules.h"

#include <gtest/gtest.h>
#include <QLibrary>
#include <cstring>

namespace {

TEST(PlayerModule, AnswersOnlyItsOwnVersion) {
    QLibrary library(Modules::path(QStringLiteral(KORVI_PLAYER_MODULE_NAME)));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const auto entry = reinterpret_cast<KorviPlayerEntry>(library.resolve(KORVI_PLAYER_ENTRY_NAME));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry(KORVI_PLAYER_API_VERSION + 1), nullptr);
    ASSERT_NE(entry(KORVI_PLAYER_API_VERSION), nullptr);
    EXPECT_EQ(entry(KORVI_PLAYER_API_VERSION), &PlayerLibrary::api());
}

TEST(PlayerModule, ARefusedOptionNamesItselfAndLeavesNoInstance) {
    const KorviPlayerApi& api = PlayerLibrary::api();
    const char* names[] = {"vo", "keep-open"};
    const char* values[] = {"libmpv", "sometimes"};
    char error[256] = {};
    EXPECT_EQ(api.create(names, values, 2, error, sizeof error), nullptr);
    EXPECT_NE(std::strstr(error, "keep-open"), nullptr) << error;
    // A short error buffer is cut, never overrun.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(api.create(names, values, 2, tiny, sizeof tiny), nullptr);
    EXPECT_EQ(tiny[3], '\0');
}

TEST(PlayerModule, AnInstanceGoesWithEventsWaitingAndNothingToDraw) {
    const KorviPlayerApi& api = PlayerLibrary::api();
    const char* names[] = {"vo", "ao", "idle"};
    const char* values[] = {"libmpv", "null", "yes"};
    char error[256] = {};
    KorviPlayer* player = api.create(names, values, 3, error, sizeof error);
    ASSERT_NE(player, nullptr) << error;
    int woken = 0;
    api.set_wakeup(player, [](void* context) { ++*static_cast<int*>(context); }, &woken);
    api.observe(player, 1, "pause", KORVI_PLAYER_FLAG);
    api.observe(player, 1, "time-pos", KORVI_PLAYER_DOUBLE);
    // Each address is an entry of its own.
    const std::int64_t first = api.load(player, "http://127.0.0.1:1/a.mp4");
    const std::int64_t second = api.load(player, "http://127.0.0.1:1/b.mp4");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    char agent[4] = {'x', 'x', 'x', 'x'};
    EXPECT_GT(api.get_text(player, "user-agent", agent, sizeof agent), 3);
    EXPECT_EQ(agent[3], '\0');  // cut to the buffer
    std::vector<std::uint32_t> pixels(64 * 36);
    EXPECT_EQ(api.render(player, 64, 36, 64 * 4, pixels.data(), 0), 0);  // no picture is due
    const char* command[] = {"no-such-command", nullptr};
    EXPECT_LT(api.command(player, command), 0);
    api.destroy(player);  // the observed changes still wait in the queue
}

}  // namespace
