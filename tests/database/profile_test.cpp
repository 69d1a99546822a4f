// The reading-settings view: bounds, comparisons, notifications and the record it shares with the manager.
#include "database/profile.h"
#include "settings_fixture.h"
#include "store_fixture.h"
#include "utils/task.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

// The base class constructor has already opened the database when this one runs, so install() can
// store the default record and load the manager. Every test here therefore begins with a stored
// record and a loaded manager.
class ReadingSettings : public SettingsStore {
protected:
    ReadingSettings() { install(); }

    // Counts committed writes and notifications from here on.
    struct Counts {
        // The spy is bound to the collection of the database open at this moment. Construct Counts
        // only after settle(), since a write still pending from earlier would commit later and be
        // counted too.
        QSignalSpy writes{&AppDataUniqueMange::collection(), &Store::CollectionBase::changed};
        QSignalSpy notes;
        explicit Counts(Profile& profile) : notes(&profile, &Profile::changed) {}
    };
};

}  // namespace

TEST_F(ReadingSettings, NewInstallationReadsTheRecordDefaults) {
    const Profile profile;
    EXPECT_EQ(profile.navelFooterHeight(), 15.0);
    EXPECT_EQ(profile.novelTitleFontSize(), 20.0);
    EXPECT_EQ(profile.novelIndentation(), 2);
    EXPECT_EQ(profile.novelBackgroundColor(), 0xFFF5DEB3);
    EXPECT_TRUE(profile.showMangaInfo());
    EXPECT_EQ(profile.novelAreaTap(), AreaTap::defaultGrid());
    EXPECT_TRUE(profile.novelThemes().empty());
    EXPECT_EQ(profile.novelTTSRate(), 0.5);
    EXPECT_EQ(profile.novelVoices(), QStringLiteral("{}"));
    EXPECT_EQ(profile.getNovelBackgroundFit(), 0);

    // A record stored before the speech settings existed.
    AppDataUnique older = AppDataUnique::create();
    older.novelTTSRate.reset();
    older.novelVoices.reset();
    install(older);
    // The profile was built before the older record was installed and still sees it, because it
    // reads the manager's current record and keeps no copy from its construction. An unset rate
    // falls back to 0.5, while unset voices stay unset.
    EXPECT_EQ(profile.novelTTSRate(), 0.5);
    EXPECT_FALSE(profile.novelVoices());
}

// Out-of-range values are pulled to the nearest bound, not rejected. The expected values are read
// through stored(), so they prove what reached the database and not only what the profile holds in
// memory.
TEST_F(ReadingSettings, BoundsAreApplied) {
    Profile profile;
    struct Case {
        std::function<void(double)> set;
        double value;
        std::function<double()> get;
        double expected;
    };
    // The cases run in order on one profile, and each starts from what the one before left. The
    // font size goes 20, 40, 15 and the indentation 2, 4, 0, so each of these steps is a real
    // change. A case that ends on the value already stored could break the counts of one below.
    const std::vector<Case> cases{
        {[&](double v) { profile.setNovelFontSize(v); }, 100, [&] { return stored().novelFontSize.value(); }, 40},
        {[&](double v) { profile.setNovelFontSize(v); }, 10, [&] { return stored().novelFontSize.value(); }, 15},
        {[&](double v) { profile.setNovelHeight(v); }, 0.2, [&] { return stored().novelHeight.value(); }, 1},
        {[&](double v) { profile.setNavelFooterHeight(v); }, 500, [&] { return stored().novelFooterHeight.value(); },
         100},
        {[&](double v) { profile.setNovelTitleTop(v); }, 500, [&] { return stored().novelTitleTop.value(); }, 200},
        {[&](double v) { profile.setNovelIndentation(std::int64_t(v)); }, 7,
         [&] { return double(stored().novelIndentation.value()); }, 4},
        {[&](double v) { profile.setNovelIndentation(std::int64_t(v)); }, -3,
         [&] { return double(stored().novelIndentation.value()); }, 0},
        {[&](double v) { profile.setNavelTitleCenter(std::int64_t(v)); }, 5,
         [&] { return double(stored().novelTitleCenter.value()); }, 1},
        {[&](double v) { profile.setNavelFooterDivider(std::int64_t(v)); }, 9,
         [&] { return double(stored().novelFooterDivider.value()); }, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Fresh spies for each case. The settle() of the previous round has already delivered its
        // signals, so nothing spills over into these counts.
        const Counts counts(profile);
        cases[i].set(cases[i].value);
        settle();
        EXPECT_EQ(cases[i].get(), cases[i].expected) << "case " << i;
        EXPECT_EQ(counts.writes.count(), 1) << "case " << i;
        EXPECT_EQ(counts.notes.count(), 1) << "case " << i;
    }
}

TEST_F(ReadingSettings, SmallAndEqualChangesStoreNothing) {
    Profile profile;
    {
        const Counts counts(profile);
        // Font sizes are compared with a tolerance: a difference of 0.005 in either direction
        // counts as equal, while the 0.02 further down is stored. Neither call moves the value in
        // memory, so small steps do not add up.
        profile.setNovelFontSize(20.005);
        profile.setNovelFontSize(19.995);
        profile.setNovelIndentation(2);
        profile.setNovelPageSwitch(0);
        profile.setMangaKeepOn(false);
        settle();
        EXPECT_EQ(counts.writes.count(), 0);
        EXPECT_EQ(counts.notes.count(), 0);
        EXPECT_EQ(profile.novelFontSize(), 20.0);
    }
    const Counts counts(profile);
    profile.setNovelFontSize(20.02);
    profile.setMangaKeepOn(true);                     // stored, not announced
    profile.setNovelAreaTap(AreaTap::defaultGrid());  // the same grid is still stored and announced
    profile.setNovelFontBold(true);
    settle();
    // The four writes are the font size, the keep-on flag, the tap grid and the bold flag. The
    // keep-on flag is the silent one, which leaves three notifications.
    EXPECT_EQ(counts.writes.count(), 4);
    EXPECT_EQ(counts.notes.count(), 3);
    const AppDataUnique back = stored();
    EXPECT_EQ(back.novelFontSize, 20.02);
    EXPECT_EQ(back.mangaKeepOn, true);
    EXPECT_EQ(back.novelFontBold, true);
}

TEST_F(ReadingSettings, FurtherSettingsLiveInTheCustomConfig) {
    Profile profile;
    const QString filter = QStringLiteral("novel_bgImg_filter");
    profile.setValue<std::int64_t>(filter, 3);
    settle();
    {
        const Counts counts(profile);
        // Setting an equal value writes nothing. The image below is the single write counted here,
        // and its last argument, false, suppresses the notification.
        profile.setValue<std::int64_t>(filter, 3);
        profile.setValue<QString>(QStringLiteral("novel_bgImage"), QStringLiteral("a.png"), false);
        settle();
        EXPECT_EQ(counts.writes.count(), 1);
        EXPECT_EQ(counts.notes.count(), 0);
    }
    // Keys appear in the order they were first set. Sorted order would put novel_bgImage first, so
    // a JSON type that sorts its keys would break this text.
    EXPECT_EQ(stored().novelCustomConfig, QStringLiteral(R"({"novel_bgImg_filter":3,"novel_bgImage":"a.png"})"));
    EXPECT_EQ(profile.getValue<std::int64_t>(filter), 3);
    // A value of another type is treated like a missing one: the caller's default is returned and
    // the stored 3 is not converted to text.
    EXPECT_EQ(profile.getValue<QString>(filter, QStringLiteral("d")), QStringLiteral("d"));  // another type
    EXPECT_EQ(profile.getValue<std::int64_t>(QStringLiteral("absent")), std::nullopt);

    profile.setValue<QString>(QStringLiteral("novel_bgImg_fit"), QStringLiteral("2"));
    // The fit is read as a number, so the text "2" is not parsed and the result is the fallback 0.
    EXPECT_EQ(profile.getNovelBackgroundFit(), 0);
}

TEST_F(ReadingSettings, CustomConfigThatIsNoObjectStartsEmpty) {
    for (const char* text : {"[1]", "not json"}) {
        // Both texts fail in different ways: the first is valid JSON but an array, the second does
        // not parse at all. Either way the profile works with an empty config.
        install(AppDataUnique::create({.novelCustomConfig = QString::fromUtf8(text)}));
        Profile profile;
        EXPECT_EQ(profile.getValue<std::int64_t>(QStringLiteral("novel_bgImg_fit")), std::nullopt);
        // This setter has nothing to do with the custom config, yet its write replaces the
        // unusable text with "{}", because the config is written out again along with the record.
        profile.setNovelKeepOn(true);
        settle();
        EXPECT_EQ(stored().novelCustomConfig, QStringLiteral("{}")) << text;
        profile.setValue<std::int64_t>(QStringLiteral("novel_bgImg_fit"), 2);
        settle();
        EXPECT_EQ(stored().novelCustomConfig, QStringLiteral(R"({"novel_bgImg_fit":2})")) << text;
    }
}

TEST_F(ReadingSettings, ThemeSwatchStoresOnlyWithAnotherColourOrImage) {
    Profile profile;
    const auto background = std::uint32_t(profile.novelBackgroundColor());
    const auto text = std::uint32_t(profile.novelFontColor());
    {
        const Counts counts(profile);
        // Both colours are the current ones and the image is empty, so the whole call is dropped.
        // The fit of 3 goes with it, which is why the getter still returns 0.
        profile.setNovelColor(background, text, QString(), 3);
        settle();
        EXPECT_EQ(counts.writes.count(), 0);
        EXPECT_EQ(profile.getNovelBackgroundFit(), 0);
    }
    const Counts counts(profile);
    // Here only the image differs, which is enough to store. The next call keeps that image but
    // changes the background, so its fit of 1 replaces the 3. Colour, image and fit share one
    // write and one notification per call.
    profile.setNovelColor(background, text, QStringLiteral("paper.jpg"), 3);
    profile.setNovelColor(0xFF112233, text, QStringLiteral("paper.jpg"), 1);
    settle();
    EXPECT_EQ(counts.writes.count(), 2);
    EXPECT_EQ(counts.notes.count(), 2);
    const AppDataUnique back = stored();
    EXPECT_EQ(back.novelBackgroundImg, QStringLiteral("paper.jpg"));
    EXPECT_EQ(back.novelBackgroundColor, 0xFF112233);
    EXPECT_EQ(back.novelCustomConfig, QStringLiteral(R"({"novel_bgImg_fit":1})"));
}

TEST_F(ReadingSettings, ProfileAndManagerDoNotUndoEachOther) {
    Profile profile;
    // The calls alternate between manager and profile without waiting. Each write stores the whole
    // record, so if either side wrote from a copy of its own, a later write would bring back old
    // values of the other.
    AppDataUniqueMange::setThemeMode(2);
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("武侠")));
    profile.setNovelFontSize(30);
    AppDataUniqueMange::setHttpTimeOut(40);
    profile.setNovelIndentation(3);
    settle();
    AppDataUnique back = stored();
    EXPECT_EQ(back.themeMode, 2);
    EXPECT_EQ(back.favoriteDisplayGroup, QStringLiteral(R"({"groups":["武侠"]})"));
    EXPECT_EQ(back.novelFontSize, 30);
    EXPECT_EQ(back.httpTimeOut, 40);
    EXPECT_EQ(back.novelIndentation, 3);

    // A record handed to the manager (a restore, say) is what the profile reads and writes from then on.
    back.novelFontSize = 33;
    back.novelCustomConfig = QStringLiteral(R"({"novel_bgImg_fit":4})");
    runTask(AppDataUniqueMange::update(back));
    EXPECT_EQ(profile.novelFontSize(), 33);
    EXPECT_EQ(profile.getNovelBackgroundFit(), 4);
    // An unrelated change forces the profile to write the record out. If it still held the config
    // parsed before the update, this write would replace the fit of 4 with the old content.
    profile.setNovelKeepOn(true);
    settle();
    EXPECT_EQ(stored().novelCustomConfig, QStringLiteral(R"({"novel_bgImg_fit":4})"));
    EXPECT_EQ(stored().themeMode, 2);
}

TEST_F(ReadingSettings, ChosenFontHoldsAfterARestart) {
    {
        Profile profile;
        EXPECT_EQ(Profile::currentFontFamily(), QString());
        profile.setNovelFontFamily(QStringLiteral("霞鹜文楷"));
        EXPECT_EQ(Profile::currentFontFamily(), QStringLiteral("霞鹜文楷"));
        settle();
    }
    // The restart is imitated in steps: the settled database is closed, the static font family,
    // which outlives any Profile, is cleared, and the same folder is opened again. Without the
    // clearing, the checks below could pass on the leftover value.
    DataBaseUtils::setDatabase(nullptr);
    Profile::setCurrentFontFamily(std::nullopt);
    open();
    AppDataUniqueMange::initialization();
    const Profile restarted;
    EXPECT_EQ(Profile::currentFontFamily(), QStringLiteral("霞鹜文楷"));
    EXPECT_EQ(restarted.novelFontFamily(), QStringLiteral("霞鹜文楷"));
}

TEST_F(ReadingSettings, AFailedWriteKeepsTheChangeAndAnnouncesNothing) {
    QStringList failures;
    // The handler holds a reference to the local list, so it has to be removed before the test
    // returns.
    TaskErrors::setHandler([&](const QString& text) { failures << text; });
    Profile profile;
    const Counts counts(profile);
    breakWrites("AppDataUnique");
    profile.setNovelFontSize(33);
    // The empty write inside settle() touches no settings record, so it still succeeds while the
    // font size write before it fails.
    settle();
    EXPECT_EQ(profile.novelFontSize(), 33);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(counts.notes.count(), 0);
    EXPECT_EQ(stored().novelFontSize, 20.0);
    TaskErrors::setHandler({});
}

TEST_F(ReadingSettings, CreationNeedsTheLoadedRecord) {
    DataBaseUtils::setDatabase(nullptr);
    // With no database there is nothing to load, so the manager ends up without a record and both
    // ways to obtain a Profile throw.
    AppDataUniqueMange::initialization();
    EXPECT_THROW(Profile(), Store::StoreError);
    EXPECT_THROW(Profile::instance(), Store::StoreError);
    open();
    install();
    // The failed call above must not spoil the shared instance: once a record is loaded,
    // instance() succeeds and returns the same object each time.
    EXPECT_EQ(&Profile::instance(), &Profile::instance());
}
