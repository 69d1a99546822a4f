// The object store itself, on a small record type of its own.
#include "database/database.h"
#include "platform/data_protection.h"

#include "support/network_namespace.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A record that lives inside another one. It has no recordId(), so it cannot be stored by itself.
struct Part {
    static constexpr std::string_view schemaName = "TestPart";
    Text label;
    Bool flag;
    bool operator==(const Part&) const = default;
};

// Has one property of each kind that these tests store: text, integer, real, list of texts,
// embedded record and a deferred list. parts can be unread, read and null, or read with a list,
// hence the optional inside Deferred.
struct Sample {
    static constexpr std::string_view schemaName = "TestSample";
    Text name;
    Int size;
    Real ratio;
    TextList words;
    std::optional<Part> part;
    Deferred<std::optional<std::vector<Part>>> parts;

    // size is the key: samples of equal size replace each other, and one without a size gets the
    // identifier 0.
    std::int64_t recordId() const { return size.value_or(0); }
};

}  // namespace

template <>
inline const auto fieldsOf<Part> = std::tuple{Field{"label", &Part::label}, Field{"flag", &Part::flag}};

// The order written here is not that of the ordinals, which go by name: size stands first but has
// ordinal 4, while name has 0. Only name has an index.
template <>
inline const auto fieldsOf<Sample> = std::tuple{
    Field{"size", &Sample::size},   Field{"name", &Sample::name, Indexed}, Field{"ratio", &Sample::ratio},
    Field{"words", &Sample::words}, Field{"part", &Sample::part},          Field{"parts", &Sample::parts},
};

namespace {

Sample sample(std::int64_t id, const char* name, int partCount) {
    Sample s;
    s.size = id;
    s.name = QString::fromUtf8(name);
    s.ratio = 0.5;
    // The empty second word must survive storing as a word of its own.
    s.words = QStringList{QStringLiteral("甲"), QStringLiteral("")};
    s.part = Part{QStringLiteral("p"), false};
    std::vector<Part> parts;
    // Parts with an even number have their flag set, the others have it false, which is not the
    // same as unset.
    for (int i = 0; i < partCount; ++i) parts.push_back(Part{QString::number(i), i % 2 == 0});
    s.parts = std::optional(parts);
    return s;
}

class ObjectStore : public ::testing::Test {
protected:
    ScratchFolders folders;
    // Declared after folders, so it opens inside the scratch folder and is closed before that
    // folder goes.
    std::unique_ptr<Store::Database> db = open();

    // Opens the same library each time, which lets a test close db and come back to what it wrote.
    static std::unique_ptr<Store::Database> open() {
        return Store::Database::open(Folders::applicationSupport(), QStringLiteral("test"),
                                     {Store::Database::registrar<Sample>()});
    }
    // Looked up through db on each call, because a reference kept across db.reset() would point
    // into a library that is gone.
    Store::Collection<Sample>& samples() { return db->collection<Sample>(); }
};

}  // namespace

TEST_F(ObjectStore, PropertiesAreOrderedByName) {
    EXPECT_EQ(Store::Schema<Sample>::propertyNames(),
              (std::vector<std::string_view>{"name", "part", "parts", "ratio", "size", "words"}));
}

TEST_F(ObjectStore, WritesCommitBeforeTheAwaitEndsAndAnnounceTheChange) {
    // Listens before the write starts. The count is checked straight after the await, so the
    // signal must have been delivered by then.
    QSignalSpy changed(&samples(), &Store::CollectionBase::changed);
    EXPECT_EQ(runTask(samples().put(sample(7, "七", 3))), 7);
    EXPECT_EQ(changed.count(), 1);
    const auto back = samples().get(7);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("七"));
    EXPECT_EQ(back->words, (QStringList{QStringLiteral("甲"), QStringLiteral("")}));
    EXPECT_EQ(back->part, (Part{QStringLiteral("p"), false}));
    // The first arrow reads the deferred value, and has_value() then asks whether it is null.
    ASSERT_TRUE(back->parts->has_value());
    EXPECT_EQ((*back->parts)->size(), 3u);
}

TEST_F(ObjectStore, NullsStayDistinctFromEmpty) {
    Sample s;
    s.size = 1;
    // An empty name against the unset words, ratio and parts: the name has to come back as an
    // empty text and the rest as unset.
    s.name = QStringLiteral("");
    runTask(samples().put(s));
    const auto back = samples().get(1);
    EXPECT_EQ(back->name, QStringLiteral(""));
    EXPECT_FALSE(back->words);
    EXPECT_FALSE(back->ratio);
    EXPECT_FALSE(back->parts->has_value());
}

TEST_F(ObjectStore, ListingReadsLeaveDeferredValuesOnDiskUntilTouched) {
    runTask(samples().putAll({sample(1, "a", 500), sample(2, "b", 1)}));
    auto listed = samples().all(Store::Read::Listing);
    ASSERT_EQ(listed.size(), 2u);
    // A listing does not read parts, so 500 of them cost nothing until somebody touches them.
    EXPECT_FALSE(listed[0].parts.isLoaded());
    // Writing a listed record back loads what it left on disk first.
    listed[0].name = QStringLiteral("renamed");
    runTask(samples().put(listed[0]));
    const auto back = samples().get(1);
    EXPECT_EQ(back->name, QStringLiteral("renamed"));
    EXPECT_EQ((*back->parts)->size(), 500u);
    // Once the record is gone, the deferred value cannot be had: the write fails.
    auto stale = samples().all(Store::Read::Listing)[1];
    // stale was listed before this and has not loaded its part. Removing the record takes away the
    // only place it could come from, so the put has to fail instead of storing a record without
    // it.
    runTask(samples().remove(2));
    EXPECT_THROW(runTask(samples().put(stale)), Store::StoreError);
    // The failed put has not brought the record back either.
    EXPECT_FALSE(samples().get(2));
}

// A thread with a reader of its own reads the committed records, deferred values included, while the event
// loop goes on reading through its own connection.
TEST_F(ObjectStore, ABackgroundReaderReadsBesideTheEventLoop) {
    runTask(samples().putAll({sample(1, "a", 300), sample(2, "b", 2)}));
    auto listed = samples().all(Store::Read::Listing);
    std::atomic<size_t> parts = 0;
    // The connection belongs to the calling thread, so this one is fetched here and compared with
    // the one the reader thread sees.
    sqlite3* const loopConnection = db->readConnection();
    std::thread reader([&] {
        // Gives this thread a connection of its own for as long as the object lives; the reads
        // below depend on it.
        const Store::BackgroundReader own(*db);
        EXPECT_NE(db->readConnection(), loopConnection) << "this thread reads through its own connection";
        for (int round = 0; round < 50; ++round) parts = (*samples().get(1)->parts)->size();
        // The last round left 300, and the listed second record loads its 2 parts here, which
        // makes the 302 checked at the end.
        parts = parts + (*listed[1].parts)->size();  // a deferred value loaded on this thread
    });
    for (int round = 0; round < 50; ++round) EXPECT_EQ(samples().count(), 2);
    // The thread refers to locals of this test, so it has to end before they do and before its
    // result is read.
    reader.join();
    EXPECT_EQ(parts, 302u);
}

// A library that closes while a background reader is still at work waits for it: the reader never touches a
// library that is gone.
TEST_F(ObjectStore, ALibraryClosesOnlyOnceItsBackgroundReadersHaveEnded) {
    runTask(samples().putAll({sample(1, "a", 300)}));
    std::atomic<bool> reading = false;
    size_t parts = 0;
    // The thread goes by this pointer because db itself is changed by reset() while the thread is
    // still running.
    Store::Database* const library = db.get();
    std::thread reader([&] {
        const Store::BackgroundReader own(*library);
        // Set only once the reader exists. The test waits for it, so the closing below cannot
        // begin before there is a reader to wait for.
        reading = true;
        // Long enough for reset() to start meanwhile, so that the read after it falls into the
        // closing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        parts = (*library->collection<Sample>().get(1)->parts)->size();
    });
    while (!reading) std::this_thread::yield();
    // Has to block here until the thread's reader is destroyed. If it did not, the thread would
    // read from a destroyed library.
    db.reset();
    reader.join();
    EXPECT_EQ(parts, 300u);
}

TEST_F(ObjectStore, AFailedTransactionStoresNothing) {
    // The put succeeds inside the transaction and the throw comes after it, so an empty store
    // shows that the whole transaction was undone. The error reaches whoever awaits the job.
    auto job = db->write([](Store::WriteTransaction& tx) {
        tx.put(sample(5, "five", 1));
        throw Store::StoreError("中途失败");
    });
    EXPECT_THROW(runTask(std::move(job)), Store::StoreError);
    EXPECT_EQ(samples().count(), 0);
}

TEST_F(ObjectStore, QueriesPropertiesAndIndexes) {
    // Stored as 3, 1, 2; identifiers and index matches are both read back in rising order, so the
    // two named x come as 2 and 3.
    runTask(samples().putAll({sample(3, "x", 0), sample(1, "y", 0), sample(2, "x", 0)}));
    EXPECT_EQ(samples().ids(), (std::vector<std::int64_t>{1, 2, 3}));
    const auto xs = samples().whereIndexEquals("name", QStringLiteral("x"));
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0].size, 2);
    EXPECT_EQ(samples().findFirst([](const Sample& s) { return s.name == QStringLiteral("y"); })->size, 1);
    // Ordinal 0 is name and 4 is size. Six properties end at 5, which makes 6 the first unknown
    // one.
    EXPECT_EQ(samples().property(1, 0).toString(), QStringLiteral("y"));
    EXPECT_EQ(samples().property(1, 4).toLongLong(), 1);
    try {
        samples().property(1, 6);
        FAIL();
    } catch (const Store::StoreError& error) {
        EXPECT_STREQ(error.what(), "Unknown property with id 6");
    }
    // What the function returns comes out of the awaited write, here the number of records
    // removed.
    const std::size_t removed = runTask(db->write([](Store::WriteTransaction& tx) {
        return tx.removeWhere<Sample>([](const Sample& s) { return s.name == QStringLiteral("x"); });
    }));
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(samples().count(), 1);
}

TEST_F(ObjectStore, SurvivesReopeningAndRefusesADamagedFile) {
    runTask(samples().put(sample(9, "nine", 2)));
    // Taken before the library is closed, since db cannot be asked afterwards.
    const QString path = db->path();
    db.reset();
    db = open();
    EXPECT_EQ(samples().get(9)->name, QStringLiteral("nine"));
    db.reset();

    // SQLite keeps recent writes in the -wal file beside the database. Without these two files
    // only the damaged main file is left to open.
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Nothing of this is a SQLite header, so opening must fail.
    file.write(QByteArray(8192, 'x'));
    file.close();
    EXPECT_THROW(open(), Store::StoreError);
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The refused file is left byte for byte as it was, not replaced by a fresh library that would
    // destroy what might still be rescued.
    EXPECT_EQ(check.readAll(), QByteArray(8192, 'x'));
}

namespace {

// Two secrets that differ in what a read gives when the protection cannot be undone: hidden turns
// empty, kept comes back in its protected form.
struct Vault {
    static constexpr std::string_view schemaName = "TestVault";
    Int id;
    Text hidden;
    Text kept;
    std::int64_t recordId() const { return id.value_or(0); }
};

}  // namespace

template <>
inline const auto fieldsOf<Vault> = std::tuple{
    Field{"id", &Vault::id},
    Field{"hidden", &Vault::hidden, Secret},
    Field{"kept", &Vault::kept, Secret | SecretKeptWhenUnreadable},
};

TEST(ObjectStoreSecrets, StoredProtectedAndUnreadableUnderAnotherKey) {
    ScratchFolders folders;
    auto db = Store::Database::open(Folders::applicationSupport(), QStringLiteral("vault"),
                                    {Store::Database::registrar<Vault>()});
    auto& vault = db->collection<Vault>();
    runTask(vault.put(Vault{1, QStringLiteral("open sesame"), QStringLiteral("kept one")}));
    // An unset secret and an empty one must stay different after being protected and read again.
    runTask(vault.put(Vault{2, std::nullopt, QStringLiteral("")}));

    // Goes past the collection to the stored bytes, which get() would already have turned back
    // into plain text.
    Store::Statement query(db->readConnection(), "SELECT head FROM \"TestVault\"");
    while (query.step()) {
        const QByteArray head = query.blob(0).toByteArray();
        // A QString holds UTF-16, two bytes for each unit, so the secret is searched for in that
        // form.
        for (const QString& secret : {QStringLiteral("open sesame"), QStringLiteral("kept one")})
            EXPECT_FALSE(head.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
    EXPECT_EQ(vault.get(1)->hidden, QStringLiteral("open sesame"));
    EXPECT_EQ(vault.get(1)->kept, QStringLiteral("kept one"));
    EXPECT_FALSE(vault.get(2)->hidden);
    EXPECT_EQ(vault.get(2)->kept, QStringLiteral(""));

    // Moves the program's folders while the library stays open, so the same stored bytes are now
    // read under another key.
    const ScratchFolders elsewhere;
    const auto foreign = vault.get(1);
    EXPECT_EQ(foreign->hidden, QStringLiteral(""));
    ASSERT_TRUE(foreign->kept);
    // The value is still there and recognisable as protected, so the caller can tell it from a
    // plain text.
    EXPECT_TRUE(DataProtection::isProtected(*foreign->kept));
    EXPECT_EQ(vault.property(1, 0).toString(), QStringLiteral(""));  // "hidden" by ordinal, unprotected likewise
}

// Libraries written by another version of the program, with another property list for a schema: one that
// lacks properties reads them as unset, and what the program does not know is kept through its rewrites,
// in embedded records too.
namespace {

// Bears the schema name of Part, so both types read and write the same stored records. It lacks
// flag and has shade instead.
struct OtherPart {
    static constexpr std::string_view schemaName = "TestPart";
    Text label;
    Text shade;  // this version's own
};

// Shares the schema name TestSample with Sample but knows neither ratio nor words, and has legacy
// as its own. The test below lets the two take turns on one file.
struct OtherSample {
    static constexpr std::string_view schemaName = "TestSample";
    Int size;
    Text name;
    Text legacy;  // this version's own
    std::optional<OtherPart> part;
    Deferred<std::optional<std::vector<OtherPart>>> parts;
    std::int64_t recordId() const { return size.value_or(0); }
};

}  // namespace

template <>
inline const auto fieldsOf<OtherPart> =
    std::tuple{Field{"label", &OtherPart::label}, Field{"shade", &OtherPart::shade}};

template <>
inline const auto fieldsOf<OtherSample> = std::tuple{
    Field{"size", &OtherSample::size}, Field{"name", &OtherSample::name},   Field{"legacy", &OtherSample::legacy},
    Field{"part", &OtherSample::part}, Field{"parts", &OtherSample::parts},
};

TEST_F(ObjectStore, ALibraryOfAnotherPropertyListOpensAndKeepsWhatItHolds) {
    // The library is closed before each change of sides, so that each opens what the other has
    // finished writing.
    db.reset();
    const auto openOther = [] {
        return Store::Database::open(Folders::applicationSupport(), QStringLiteral("test"),
                                     {Store::Database::registrar<OtherSample>()});
    };
    auto other = openOther();
    OtherSample written{.size = 1, .name = u"旧"_qs, .legacy = u"留着"_qs, .part = OtherPart{u"p"_qs, u"红"_qs}};
    // Two parts with different shades, so that a shade attached to the wrong element would be
    // noticed later.
    written.parts = std::optional(std::vector<OtherPart>{{u"a"_qs, u"蓝"_qs}, {u"b"_qs, u"绿"_qs}});
    runTask(other->collection<OtherSample>().put(written));
    other.reset();

    // This program reads it: what the library lacks is unset, what it holds is there.
    db = open();
    auto back = samples().get(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, u"旧"_qs);
    EXPECT_FALSE(back->ratio);
    EXPECT_FALSE(back->words);
    // The flag that was never written reads as unset, not as false.
    EXPECT_EQ(back->part, (Part{u"p"_qs, std::nullopt}));
    ASSERT_TRUE(back->parts->has_value());
    EXPECT_EQ((*back->parts)->size(), 2u);
    // It rewrites the record, and a new one, with properties of its own.
    back->name = u"新"_qs;
    // ratio and the flag below are unknown to the other side; they are looked for again after it
    // has rewritten the record.
    back->ratio = 2.5;
    (**back->parts)[1].flag = true;
    runTask(samples().put(*back));
    runTask(samples().put(sample(2, "二", 1)));
    // The smallest integer is a value like any other.
    Sample smallest;
    // size is also the key, so the lowest value is tried as an identifier and as a stored integer
    // at once.
    smallest.size = std::numeric_limits<std::int64_t>::min();
    runTask(samples().put(smallest));
    EXPECT_EQ(samples().get(smallest.size.value())->size, std::numeric_limits<std::int64_t>::min());
    db.reset();

    // The other version finds what it stored, and rewrites it in turn.
    other = openOther();
    auto again = other->collection<OtherSample>().get(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, u"新"_qs);
    // Sample has no legacy and Part no shade, yet both survived its rewrite. The second part still
    // has 绿, although its flag was changed in between.
    EXPECT_EQ(again->legacy, u"留着"_qs);
    EXPECT_EQ(again->part->shade, u"红"_qs);
    ASSERT_TRUE(again->parts->has_value());
    EXPECT_EQ((**again->parts)[1].shade, u"绿"_qs);
    // Record 2 was created by the side without legacy, so there is nothing to find.
    EXPECT_FALSE(other->collection<OtherSample>().get(2)->legacy);
    again->legacy = u"改过"_qs;
    // The same test in the other direction: this rewrite comes from types without ratio, words and
    // flag.
    runTask(other->collection<OtherSample>().put(*again));
    other.reset();

    db = open();
    back = samples().get(1);
    // The 2.5 and the flag set before the other side's rewrite are still there, and record 2,
    // which that side only read, keeps its words.
    EXPECT_EQ(back->ratio, 2.5);
    EXPECT_EQ((**back->parts)[1].flag, true);
    EXPECT_EQ(samples().get(2)->words, (QStringList{u"甲"_qs, u""_qs}));
}

// A write that finds no room on the library's disk says so in the user's words, not in the store's own.
TEST(ObjectStoreOnAFullDisk, AWriteWithoutRoomSaysTheDiskIsFull) {
    // Mounts a file system of 512 KiB on /mnt, small enough for the loop below to fill it.
    KORVI_IN_NETWORK_NAMESPACE(QStringLiteral("mount -t tmpfs -o size=512k tmpfs /mnt"));
    ScratchFolders folders;
    const auto db =
        Store::Database::open(QStringLiteral("/mnt"), QStringLiteral("test"), {Store::Database::registrar<Sample>()});
    std::string message;
    try {
        // Each record carries 200 parts. The first write without room throws and ends the loop; if
        // none did, the message would stay empty and the check below would fail.
        for (int id = 1; id < 10000; ++id) runTask(db->collection<Sample>().put(sample(id, "满", 200)));
    } catch (const Store::StoreError& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("磁盘已满"), std::string::npos) << message;
}
