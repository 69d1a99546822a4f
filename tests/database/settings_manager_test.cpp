// The settings manager: loading, single-setting writes and the favourite groups.
#include "database/app_data_unique_mange.h"
#include "settings_fixture.h"
#include "store_fixture.h"
#include "support/toast_spy.h"
#include "utils/task.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

// Sets the group text alone; the other fields keep the defaults of create().
AppDataUnique withGroups(const char* text) {
    return AppDataUnique::create({.favoriteDisplayGroup = QString::fromUtf8(text)});
}

QStringList names(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

// Collects the failures of launched tasks while it lives.
class FailureSpy {
public:
    // The handler captures this, so the spy must stay at its address and be destroyed only when no
    // launched task still needs to report to it.
    FailureSpy() {
        TaskErrors::setHandler([this](const QString& text) { failures << text; });
    }
    ~FailureSpy() { TaskErrors::setHandler({}); }
    QStringList failures;
};

}  // namespace

TEST_F(SettingsStore, NewInstallationLoadsWithoutAToast) {
    const ToastSpy toasts;
    install();
    ASSERT_TRUE(AppDataUniqueMange::appDataUnique());
    // The model is present but empty: no current group and a list without elements, as opposed to
    // no model at all.
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel(), (FavoriteGroupModel{std::nullopt, QStringList{}}));
    EXPECT_EQ(MagnetConfigLive::get(), MagnetConfigItem::defaultConfig());
    EXPECT_TRUE(toasts.messages.isEmpty());

    AppDataUnique record = AppDataUnique::create();
    record.magnetConfig->trackers = QStringList{QStringLiteral("udp://t:1")};
    // Installing again runs the loading a second time, which must replace the live magnet
    // configuration with the one from the new record.
    install(record);
    EXPECT_EQ(MagnetConfigLive::get().trackers, record.magnetConfig->trackers);
}

TEST_F(SettingsStore, StoredGroupTextThatDoesNotFitGivesTheEmptyModel) {
    const ToastSpy toasts;
    const FavoriteGroupModel empty{std::nullopt, QStringList{}};
    struct Case {
        const char* stored;
        FavoriteGroupModel model;
    };
    // One wrong part discards the whole model: the groups ["a",1] give an empty list, not ["a"].
    // Missing keys are tolerated, so a text with only a current group keeps "x" and gets an empty
    // list, and a null current means unset.
    for (const auto& [text, model] : std::vector<Case>{
             {"", empty},
             {"[]", empty},
             {R"({"current":5})", empty},
             {R"({"groups":["a",1]})", empty},
             {"{", empty},
             {R"({"current":"x"})", {QStringLiteral("x"), QStringList{}}},
             {R"({"current":null,"groups":["a","b"]})", {std::nullopt, names({"a", "b"})}},
         }) {
        install(withGroups(text));
        EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel(), model) << text;
    }
    EXPECT_TRUE(toasts.messages.isEmpty());
}

TEST_F(SettingsStore, WithoutAStoredRecordOnlyDefaultValuesPassQuietly) {
    // Loads from an open database whose settings collection is empty, since install() was not
    // called.
    AppDataUniqueMange::initialization();
    EXPECT_FALSE(AppDataUniqueMange::appDataUnique());
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel(), (FavoriteGroupModel{std::nullopt, QStringList{}}));
    EXPECT_EQ(MagnetConfigLive::get(), MagnetConfigItem::defaultConfig());
    EXPECT_EQ(AppDataUniqueMange::audioRepeatMode(), 1);

    EXPECT_THROW(AppDataUniqueMange::setThemeMode(2), Store::StoreError);
    // The getter above reports 1, yet setting 1 throws: this setter needs a record before it
    // compares anything.
    EXPECT_THROW(AppDataUniqueMange::setAudioRepeatMode(1), Store::StoreError);
    EXPECT_THROW(AppDataUniqueMange::setMagnetConfig(MagnetConfigItem::defaultConfig()), Store::StoreError);
    // These four compare first, against the defaults 15, empty and 0, and return without needing a
    // record when nothing differs. The timeout of 20 below does differ, so it throws.
    AppDataUniqueMange::setHttpTimeOut(15);
    AppDataUniqueMange::setHttpConnectTimeOut(15);
    AppDataUniqueMange::setHttpProxy(QString());
    AppDataUniqueMange::setDiscoverDisplayType(0);
    EXPECT_THROW(AppDataUniqueMange::setHttpTimeOut(20), Store::StoreError);
    EXPECT_THROW(runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("a"))), Store::StoreError);
    settle();
    EXPECT_EQ(settings().count(), 0);
}

TEST_F(SettingsStore, SettersStoreOnlyWhatChanged) {
    install();
    QSignalSpy writes(&settings(), &Store::CollectionBase::changed);
    AppDataUniqueMange::setThemeMode(2);
    // The value is already 2 in memory, so this call is skipped even though the first write may
    // still be under way. The three calls after it pass the defaults, which leaves one write in
    // total.
    AppDataUniqueMange::setThemeMode(2);
    AppDataUniqueMange::setHttpProxy(QString());
    AppDataUniqueMange::setAudioRepeatMode(1);
    AppDataUniqueMange::setDiscoverDisplayType(0);
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->themeMode, 2);  // in memory at once
    settle();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(stored().themeMode, 2);

    // The network page's three setters in a row: each stores, and the last write holds all three.
    AppDataUniqueMange::setHttpProxy(QStringLiteral("127.0.0.1:7890"));
    AppDataUniqueMange::setHttpTimeOut(30);
    AppDataUniqueMange::setHttpConnectTimeOut(5);
    settle();
    // One write from the theme plus one for each of the three network setters.
    EXPECT_EQ(writes.count(), 4);
    const AppDataUnique back = stored();
    EXPECT_EQ(back.httpProxy, QStringLiteral("127.0.0.1:7890"));
    EXPECT_EQ(back.httpTimeOut, 30);
    EXPECT_EQ(back.httpConnectTimeOut, 5);

    // This is a copy, so adding to its history changes neither the live configuration nor the
    // record until the setter is called.
    MagnetConfigItem config = MagnetConfigLive::get();
    config.history->push_back({QStringLiteral("magnet:?xt=urn:btih:A"), 3});
    AppDataUniqueMange::setMagnetConfig(config);
    AppDataUniqueMange::setMagnetConfig(config);  // always stores
    settle();
    EXPECT_EQ(writes.count(), 6);
    EXPECT_EQ(stored().magnetConfig, config);
}

TEST_F(SettingsStore, UnsetRepeatModeIsTheDefault) {
    AppDataUnique record = AppDataUnique::create();
    record.audioRepeatMode.reset();
    runTask(settings().put(record));
    AppDataUniqueMange::initialization();
    // Cleared once more in memory, so the check below tests the getter's own fallback whatever
    // loading made of the unset field.
    AppDataUniqueMange::appDataUnique()->audioRepeatMode.reset();
    EXPECT_EQ(AppDataUniqueMange::audioRepeatMode(), 1);
    QSignalSpy writes(&settings(), &Store::CollectionBase::changed);
    // An unset mode counts as 1 here, so this call stores nothing and only the change to 2 is
    // written.
    AppDataUniqueMange::setAudioRepeatMode(1);
    AppDataUniqueMange::setAudioRepeatMode(2);
    settle();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(stored().audioRepeatMode, 2);
}

// Failures take two routes. The plain setters start a write nobody waits for, so its error goes to
// the task handler; update() and the group operations return a task, and its error is thrown to
// whoever runs it.
TEST_F(SettingsStore, FailedWritesAreReportedOrRaised) {
    install();
    const FailureSpy spy;
    breakWrites("AppDataUnique");
    AppDataUniqueMange::setThemeMode(1);
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->themeMode, 1);  // the change stays in memory
    settle();
    ASSERT_EQ(spy.failures.size(), 1);
    EXPECT_TRUE(spy.failures[0].contains(QStringLiteral("disk is full"))) << spy.failures[0].toStdString();
    EXPECT_THROW(runTask(AppDataUniqueMange::update(AppDataUnique::create())), Store::StoreError);
    EXPECT_THROW(runTask(AppDataUniqueMange::selectFavoriteGroup(QStringLiteral("a"))), Store::StoreError);
    // As with the theme, the selection stays in memory although its write failed, while the stored
    // record below still has the theme 0.
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel()->current, QStringLiteral("a"));
    EXPECT_EQ(stored().themeMode, 0);

    // With the database closed the error is reported during the call itself, so no settle() is
    // needed. It could not run here anyway, as it needs an open database.
    DataBaseUtils::setDatabase(nullptr);
    AppDataUniqueMange::setThemeMode(2);
    EXPECT_EQ(spy.failures.last(), QStringLiteral("数据库未打开"));
}

TEST_F(SettingsStore, FavouriteGroupOperationsRewriteTheStoredText) {
    install();
    QSignalSpy writes(&settings(), &Store::CollectionBase::changed);
    // Reads from the database each time, so the checks see the committed text and not the model in
    // memory.
    const auto storedText = [] { return stored().favoriteDisplayGroup.value_or(QStringLiteral("<unset>")); };

    // An empty name is ignored without a write.
    runTask(AppDataUniqueMange::addFavoriteGroup(QString()));
    settle();
    EXPECT_EQ(writes.count(), 0);

    // Changes are in memory before the first wait: a caller that does not wait sees them.
    auto adding = AppDataUniqueMange::addFavoriteGroup(QStringLiteral("a"));
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel()->groups, names({"a"}));
    EXPECT_EQ(AppDataUniqueMange::appDataUnique()->favoriteDisplayGroup, QStringLiteral(R"({"groups":["a"]})"));
    runTask(std::move(adding));
    // Adding an existing group does not duplicate it, but the record is still written, which makes
    // the second write.
    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("a")));
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(storedText(), QStringLiteral(R"({"groups":["a"]})"));

    // An empty current group and an unset one are different states: the first is stored as
    // "current":"", the second leaves the key out.
    runTask(AppDataUniqueMange::selectFavoriteGroup(QString()));
    EXPECT_EQ(storedText(), QStringLiteral(R"({"current":"","groups":["a"]})"));
    runTask(AppDataUniqueMange::selectFavoriteGroup(std::nullopt));
    EXPECT_EQ(storedText(), QStringLiteral(R"({"groups":["a"]})"));

    runTask(AppDataUniqueMange::addFavoriteGroup(QStringLiteral("b")));
    runTask(AppDataUniqueMange::selectFavoriteGroup(QStringLiteral("b")));
    // Deleting the selected group also resets the selection, to an empty text and not to unset.
    runTask(AppDataUniqueMange::deleteFavoriteGroup(QStringLiteral("b")));
    EXPECT_EQ(storedText(), QStringLiteral(R"({"current":"","groups":["a"]})"));

    const int before = writes.count();
    runTask(AppDataUniqueMange::deleteFavoriteGroup(QStringLiteral("missing")));
    // Deleting an unknown group changes nothing in the text but still writes once.
    EXPECT_EQ(writes.count(), before + 1);

    // Duplicates cannot be made through addFavoriteGroup, so the model is altered directly.
    // Deleting "x" removes only its first occurrence: x, a, x becomes a, x.
    AppDataUniqueMange::favoriteGroupModel()->groups = names({"x", "a", "x"});
    runTask(AppDataUniqueMange::deleteFavoriteGroup(QStringLiteral("x")));
    EXPECT_EQ(storedText(), QStringLiteral(R"({"current":"","groups":["a","x"]})"));

    // A restart reads the groups back.
    AppDataUniqueMange::initialization();
    EXPECT_EQ(AppDataUniqueMange::favoriteGroupModel(), (FavoriteGroupModel{QString(), names({"a", "x"})}));
}
