// Content filters: identity from addTime, src and to; copies that pin, unpin and switch.
#include "store_fixture.h"

#include "support/run_task.h"

namespace {

// src and to are set even when empty; addTime alone can be left unset here. The filter starts
// switched on and unpinned.
NovelContentFilter filter(std::optional<std::int64_t> addTime, const char* src, const char* to) {
    NovelContentFilter f;
    f.addTime = addTime;
    f.src = QString::fromUtf8(src);
    f.to = QString::fromUtf8(to);
    f.enable = true;
    return f;
}

using ContentFilters = LibraryStores;

}  // namespace

TEST(NovelContentFilterCopy, KeepsWhatIsNotGivenExceptThePin) {
    NovelContentFilter pinned = filter(1000, "abc", "xyz");
    // A pin to lose: the cases below show which copies still carry the 5.
    pinned.topTime = 5;
    struct Case {
        const char* name;
        NovelContentFilter::Changes changes;
        Text src;
        Bool enable;
        Int topTime;
    };
    // src, to and enable keep their value when not given, but topTime falls back to unset. Whoever
    // switches or edits a pinned filter has to pass its current topTime along, as the third case
    // does with 5.
    const std::vector<Case> cases = {
        {"nothing given unpins", {}, QStringLiteral("abc"), true, std::nullopt},
        {"a switch without the pin unpins", {.enable = false}, QStringLiteral("abc"), false, std::nullopt},
        {"the current pin passed keeps it", {.enable = false, .topTime = 5}, QStringLiteral("abc"), false, 5},
        {"a new pattern", {.src = QStringLiteral("d")}, QStringLiteral("d"), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The new addTime is an argument of its own and replaces the old one each time, here 1000
        // by 2000.
        const auto copy = pinned.copyWith(2000, c.changes);
        EXPECT_EQ(copy.addTime, 2000);
        EXPECT_EQ(copy.src, c.src);
        EXPECT_EQ(copy.to, QStringLiteral("xyz"));
        EXPECT_EQ(copy.enable, c.enable);
        EXPECT_EQ(copy.topTime, c.topTime);
    }
}

TEST_F(ContentFilters, SwitchingAndPinningReplaceTheRecordAndEditsMakeANewOne) {
    EXPECT_TRUE(NovelContentFulterManage::getAllSync().empty());

    const NovelContentFilter original = filter(1000, "abc", "xyz");
    runTask(NovelContentFulterManage::update(original));
    // addTime, src and to are unchanged, so the identifier is too and the update below overwrites
    // the record: one filter stays, now switched off and pinned.
    auto switched = original.copyWith(original.addTime, {.enable = false, .topTime = 77});
    runTask(NovelContentFulterManage::update(switched));
    auto all = NovelContentFulterManage::getAllSync();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], switched);

    // The editor's edit: the old identifier goes, the new record comes.
    const auto edited =
        switched.copyWith(switched.addTime, {.src = QStringLiteral("abd"), .topTime = switched.topTime});
    // Changing src from abc to abd changes the identifier. Without this removal the update would
    // leave the old filter standing beside the edited one.
    runTask(NovelContentFulterManage::remove(switched.recordId()));
    runTask(NovelContentFulterManage::update(edited));
    all = NovelContentFulterManage::getAllSync();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], edited);

    // addTime 1000, src ab, to cxyz has the key text of addTime 1000, src abc, to xyz.
    runTask(NovelContentFulterManage::update(original));
    // The store holds edited and original at this point. This filter lands on the identifier of
    // original and replaces it, so two records remain instead of three, and reading by the old
    // identifier gives src ab.
    runTask(NovelContentFulterManage::update(filter(1000, "ab", "cxyz")));
    EXPECT_EQ(NovelContentFulterManage::getAllSync().size(), 2u);
    EXPECT_EQ(NovelContentFulterManage::collection().get(original.recordId())->src, QStringLiteral("ab"));

    // An identifier that no record has is not an error, and the others stay.
    runTask(NovelContentFulterManage::remove(424242));
    EXPECT_EQ(NovelContentFulterManage::getAllSync().size(), 2u);
}

TEST_F(ContentFilters, ListsInIdentifierOrderWithUnsetFieldsKept) {
    NovelContentFilter bare;
    bare.src = QStringLiteral("广告");
    runTask(NovelContentFulterManage::update(bare));
    // Stored in the order 3, 1, 2. The identifiers are hashes, so the order of the list follows
    // neither insertion nor addTime.
    for (std::int64_t t : {3, 1, 2}) runTask(NovelContentFulterManage::update(filter(t, "a", "b")));

    const auto all = NovelContentFulterManage::getAllSync();
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].recordId(), all[i].recordId());
    const auto back = NovelContentFulterManage::collection().get(bare.recordId());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bare);
    // These ask whether a value is present, not whether it is true: what was never set must not
    // come back as false, 0 or an empty text.
    EXPECT_FALSE(back->enable);
    EXPECT_FALSE(back->addTime);
    EXPECT_FALSE(back->to);
}
