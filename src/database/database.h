// The object store: typed collections of records on SQLite (WAL).
//
// Reads are synchronous, on the caller's thread. Writes are transactions that
// run one at a time on the store's own thread; the awaiting coroutine resumes
// on the event loop after the commit, once the changed collections have
// announced it.
#pragma once
#include "database/record_codec.h"
#include "database/store_error.h"
#include "utils/task.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace Store {

class Database;
class WriteTransaction;

enum class Read {
    Full,     // every value, deferred ones included
    Listing,  // deferred values stay on disk until they are touched
};

// One prepared statement; finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const QString& text);  // a null text binds NULL
    Statement& bind(int index, QByteArrayView blob);  // a view without data binds NULL
    bool step();                                      // true while a row is available
    void run();                                       // steps to the end
    std::int64_t integer(int column) const;
    QByteArrayView blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
};

// What the store knows of a record type stored as a collection.
struct IndexColumn {
    std::string field;
    std::function<QString(const void* record)> value;
};

struct CollectionSpec {
    std::string name;
    std::int64_t schemaId;
    std::vector<IndexColumn> indexes;
    std::vector<std::pair<std::string, std::vector<std::string_view>>> schemas;  // this one and its embedded ones
};

// The part of a collection that is the same for every record type.
class CollectionBase : public QObject {
    Q_OBJECT
public:
    CollectionBase(Database* database, CollectionSpec spec);

    const std::string& name() const { return _spec.name; }
    const CollectionSpec& spec() const { return _spec; }
    Database* database() const { return _database; }

    std::int64_t count() const;
    std::vector<std::int64_t> ids() const;

    // Calls fn after every committed change, and once at once when `now` is true.
    QMetaObject::Connection watch(QObject* context, std::function<void()> fn, bool now = false);

Q_SIGNALS:
    void changed();

protected:
    struct Row {
        std::int64_t id;
        QByteArray head;
    };
    std::optional<std::pair<QByteArray, QByteArray>> rowById(std::int64_t id) const;
    using Argument = std::variant<std::monostate, QString, std::int64_t>;
    std::vector<Row> rows(const std::string& where = {}, const Argument& argument = {}, std::int64_t limit = -1,
                          std::int64_t offset = 0) const;
    QByteArray deferredOf(std::int64_t id) const;

    Database* _database;
    CollectionSpec _spec;
};

// Walks a record and touches every deferred value, so that it is in memory.
template <Record T>
void loadDeferred(const T& record);

template <class V>
void loadDeferredValue(const V& value) {
    if constexpr (isDeferred<V>) {
        loadDeferredValue(*value);
    } else if constexpr (isOptional<V>) {
        if (value) loadDeferredValue(*value);
    } else if constexpr (isVector<V>) {
        for (const auto& element : value) loadDeferredValue(element);
    } else if constexpr (Record<V>) {
        loadDeferred(value);
    }
}

template <Record T>
void loadDeferred(const T& record) {
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.member; }) loadDeferredValue(record.*entry.member);
    });
}

template <Record T>
class Collection : public CollectionBase {
public:
    using CollectionBase::CollectionBase;

    std::optional<T> get(std::int64_t id) const {
        auto row = rowById(id);
        if (!row) return std::nullopt;
        return decode(row->first, row->second);
    }

    std::optional<T> find(std::int64_t id, Read mode) const {
        if (mode == Read::Full) return get(id);
        auto found = rows("id = ?", id);
        if (found.empty()) return std::nullopt;
        return decodeListing(found.front(), mode);
    }

    // All records in ascending identifier order.
    std::vector<T> all(Read mode = Read::Full) const { return decodeRows(rows(), mode); }

    std::vector<T> page(std::int64_t offset, std::int64_t limit, Read mode = Read::Full) const {
        return decodeRows(rows({}, {}, limit, offset), mode);
    }

    // A page of records with the identifiers they are stored under, in identifier order.
    std::vector<std::pair<std::int64_t, T>> pageWithIds(std::int64_t offset, std::int64_t limit,
                                                        Read mode = Read::Full) const {
        std::vector<std::pair<std::int64_t, T>> out;
        for (const auto& row : rows({}, {}, limit, offset)) out.emplace_back(row.id, decodeListing(row, mode));
        return out;
    }

    template <class Pred>
    std::vector<T> where(Pred&& pred, Read mode = Read::Listing) const {
        std::vector<T> out;
        for (auto& row : rows()) {
            T record = decodeListing(row, mode);
            if (pred(std::as_const(record))) out.push_back(std::move(record));
        }
        return out;
    }

    template <class Pred>
    std::optional<T> findFirst(Pred&& pred, Read mode = Read::Listing) const {
        for (auto& row : rows()) {
            T record = decodeListing(row, mode);
            if (pred(std::as_const(record))) return record;
        }
        return std::nullopt;
    }

    // Records whose indexed text field equals the value exactly, through its hash index.
    std::vector<T> whereIndexEquals(std::string_view field, const QString& value, Read mode = Read::Full) const {
        return decodeRows(rows("\"ix_" + std::string(field) + "\" IS ?", value), mode);
    }

    QVariant property(std::int64_t id, std::int64_t ordinal) const {
        if (ordinal < 0 || ordinal >= std::int64_t(Schema<T>::size))
            throw StoreError("Unknown property with id " + std::to_string(ordinal));
        auto row = rowById(id);
        if (!row) return {};
        return readProperty<T>(row->first, row->second, ordinal);
    }

    // Single-operation transactions.
    Task<std::int64_t> put(T record);
    Task<std::vector<std::int64_t>> putAll(std::vector<T> records);
    Task<bool> remove(std::int64_t id);
    Task<> clear();

    static T decode(QByteArrayView head, QByteArrayView deferred) {
        T record = blankRecord<T>();
        DeferredSource source{splitDeferred(deferred), {}};
        decodeRecord(ByteReader(head), record, &source);
        finishRead(record);
        return record;
    }

private:
    static void finishRead(T& record) {
        if constexpr (requires { record.afterRead(); }) record.afterRead();
    }

    T decodeListing(const Row& row, Read mode) const {
        if (mode == Read::Full) {
            return decode(row.head, deferredOf(row.id));
        }
        T record = blankRecord<T>();
        DeferredSource source;
        source.fetch = [guard = QPointer<const CollectionBase>(this), id = row.id]() -> QByteArray {
            if (!guard) throw StoreError("数据库已关闭");
            return static_cast<const Collection*>(guard.data())->deferredOrThrow(id);
        };
        decodeRecord(ByteReader(row.head), record, &source);
        finishRead(record);
        return record;
    }

    std::vector<T> decodeRows(const std::vector<Row>& found, Read mode) const {
        std::vector<T> out;
        out.reserve(found.size());
        for (const auto& row : found) out.push_back(decodeListing(row, mode));
        return out;
    }

    QByteArray deferredOrThrow(std::int64_t id) const {
        if (!rowById(id)) throw StoreError("记录已不在数据库中, 无法读取其章节");
        return deferredOf(id);
    }
};

// Runs on the store's thread inside one transaction; everything it does is
// committed together, or nothing is.
class WriteTransaction {
public:
    WriteTransaction(Database& database, sqlite3* connection) : _database(database), _db(connection) {}

    template <Record T>
    std::int64_t put(const T& record) {
        return putAs(record.recordId(), record);
    }

    // Stores the record under an identifier of the caller's choosing: records written
    // under an earlier identifier rule keep the one they were stored under.
    template <Record T>
    std::int64_t putAs(std::int64_t id, const T& record) {
        ByteWriter head;
        DeferredSink sink;
        const auto& spec = specOf<T>();
        // What another version of the program stored in the record stays, where this one knows no property.
        std::optional<std::pair<QByteArray, QByteArray>> row;
        if (layoutsWithUnknown.load(std::memory_order_acquire) > 0) row = rowById(spec, id);
        if (row) {
            const std::vector<ByteReader> slots = splitDeferred(row->second);
            const Previous previous{ByteReader(row->first), &slots};
            encodeRecord(head, record, &sink, &previous);
        } else {
            encodeRecord(head, record, &sink);
        }
        putRow(spec, id, head.bytes, sink.count ? sink.values.bytes : QByteArray(), indexValues(spec, &record));
        return id;
    }

    template <Record T>
    std::vector<std::int64_t> putAll(const std::vector<T>& records) {
        std::vector<std::int64_t> ids;
        ids.reserve(records.size());
        for (const auto& record : records) ids.push_back(put(record));
        return ids;
    }

    template <Record T>
    bool remove(std::int64_t id) {
        return removeRow(specOf<T>(), id);
    }

    // Reads inside the transaction, so that a read-modify-write is one atomic step.
    template <Record T>
    std::optional<T> get(std::int64_t id) {
        auto row = rowById(specOf<T>(), id);
        if (!row) return std::nullopt;
        return Collection<T>::decode(row->first, row->second);
    }

    template <Record T>
    void clear() {
        clearRows(specOf<T>());
    }

    // The identifiers stored now, in ascending order.
    template <Record T>
    std::vector<std::int64_t> ids() {
        std::vector<std::int64_t> out;
        forEachRow(specOf<T>(), [&](std::int64_t id, QByteArrayView) { out.push_back(id); });
        return out;
    }

    // Deletes the records that meet the condition, read as a listing read would.
    template <Record T, class Pred>
    std::size_t removeWhere(Pred&& pred) {
        const auto& spec = specOf<T>();
        std::vector<std::int64_t> doomed;
        forEachRow(spec, [&](std::int64_t id, QByteArrayView head) {
            T record = blankRecord<T>();
            DeferredSource source;
            source.fetch = []() -> QByteArray { throw StoreError("条件不可读取延迟的值"); };
            decodeRecord(ByteReader(head), record, &source);
            if (pred(std::as_const(record))) doomed.push_back(id);
        });
        for (auto id : doomed) removeRow(spec, id);
        return doomed.size();
    }

    const std::set<std::string>& touched() const { return _touched; }

private:
    template <Record T>
    const CollectionSpec& specOf() const;

    static std::vector<QString> indexValues(const CollectionSpec& spec, const void* record) {
        std::vector<QString> values;
        values.reserve(spec.indexes.size());
        for (const auto& column : spec.indexes) values.push_back(column.value(record));
        return values;
    }
    void putRow(const CollectionSpec& spec, std::int64_t id, const QByteArray& head, const QByteArray& deferred,
                const std::vector<QString>& indexValues);
    bool removeRow(const CollectionSpec& spec, std::int64_t id);
    std::optional<std::pair<QByteArray, QByteArray>> rowById(const CollectionSpec& spec, std::int64_t id);
    void clearRows(const CollectionSpec& spec);
    void forEachRow(const CollectionSpec& spec, const std::function<void(std::int64_t, QByteArrayView)>& fn);

    Database& _database;
    sqlite3* _db;
    std::set<std::string> _touched;
};

template <Record T>
CollectionSpec collectionSpec();

// A read connection of its own for the thread that makes it, so that long reads (a backup of the whole
// library) run off the event loop while the event loop reads on: while it lives, this thread's reads of
// the database go through it. WAL lets both read at once.
class BackgroundReader {
public:
    explicit BackgroundReader(const Database& database);
    ~BackgroundReader();
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    const Database* database() const { return _database; }
    sqlite3* connection() const { return _connection; }

private:
    const Database* _database;
    sqlite3* _connection = nullptr;
    BackgroundReader* _previous = nullptr;
};

class Database : public QObject {
    Q_OBJECT
public:
    ~Database() override;

    template <Record T>
    Collection<T>& collection() const {
        const auto found = _collections.find(std::string(T::schemaName));
        if (found == _collections.end()) throw StoreError("数据库没有集合 " + std::string(T::schemaName));
        return static_cast<Collection<T>&>(*found->second);
    }

    QString path() const { return _path; }
    // The connection reads use: the event loop's, or the one of a BackgroundReader on the calling thread.
    sqlite3* readConnection() const;

    // Runs job(WriteTransaction&) on the store's thread in one transaction.
    template <class Job>
    auto write(Job job) -> Task<std::invoke_result_t<Job&, WriteTransaction&>>;

private:
    struct Pending {
        std::function<void(WriteTransaction&)> job;
        std::exception_ptr error;
        std::set<std::string> touched;
        std::coroutine_handle<> resume;
    };

    struct WriteAwaiter {
        Database* database;
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            pending->resume = handle;
            database->enqueue(pending);
        }
        void await_resume() const {
            if (pending->error) std::rethrow_exception(pending->error);
        }
    };

    Database() = default;
    template <Record T>
    void addCollection(CollectionSpec spec) {
        auto name = spec.name;
        _collections.emplace(name, std::make_unique<Collection<T>>(this, std::move(spec)));
    }
    void enqueue(std::shared_ptr<Pending> pending);
    void finish(const std::shared_ptr<Pending>& pending);
    void writerLoop();

    template <Record T>
    friend CollectionSpec collectionSpec();
    friend class WriteTransaction;
    friend class BackgroundReader;

    struct Writer;
    QString _path;
    sqlite3* _read = nullptr;
    // The background readers still at work: the library stays until the last has ended.
    mutable std::mutex _readersLock;
    mutable std::condition_variable _readersGone;
    mutable int _readers = 0;
    std::unique_ptr<Writer> _writer;
    std::map<std::string, std::unique_ptr<CollectionBase>> _collections;
    std::vector<std::pair<LayoutTarget, std::unique_ptr<StoredLayout>>> _layouts;  // handed to the schemas

public:
    // Each collection type registers itself through this; see collectionSpec().
    template <Record T>
    static std::function<void(Database&)> registrar();

    // Opens (or creates) `name` in `folder` with the given collections. A file
    // that is no database raises StoreError and is left as it is. A stored
    // schema whose property list differs is read by name (see StoredLayout):
    // the stored list gains the program's new properties at its end.
    static std::unique_ptr<Database> open(const QString& folder, const QString& name,
                                          const std::vector<std::function<void(Database&)>>& collections);

private:
    void openFiles(const QString& folder, const QString& name);
    void createTables();
};

template <class Job>
auto Database::write(Job job) -> Task<std::invoke_result_t<Job&, WriteTransaction&>> {
    using Result = std::invoke_result_t<Job&, WriteTransaction&>;
    auto pending = std::make_shared<Pending>();
    if constexpr (std::is_void_v<Result>) {
        pending->job = [job = std::move(job)](WriteTransaction& tx) mutable { job(tx); };
        co_await WriteAwaiter{this, pending};
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        pending->job = [job = std::move(job), result](WriteTransaction& tx) mutable { result->emplace(job(tx)); };
        co_await WriteAwaiter{this, pending};
        co_return std::move(**result);
    }
}

template <Record T>
const CollectionSpec& WriteTransaction::specOf() const {
    return _database.collection<T>().spec();
}

// ---- schemas of a collection and what it embeds ----

template <class V>
void collectEmbedded(std::vector<std::pair<std::string, std::vector<std::string_view>>>& out);

template <Record T>
void collectSchema(std::vector<std::pair<std::string, std::vector<std::string_view>>>& out) {
    const std::string name(T::schemaName);
    for (const auto& known : out)
        if (known.first == name) return;
    out.emplace_back(name, Schema<T>::propertyNames());
    layoutTargets()[name] = &Schema<T>::stored;
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.member; })
            collectEmbedded<std::remove_cvref_t<decltype(std::declval<T>().*entry.member)>>(out);
    });
}

template <class V>
void collectEmbedded(std::vector<std::pair<std::string, std::vector<std::string_view>>>& out) {
    if constexpr (isDeferred<V>)
        collectEmbedded<typename V::Value>(out);
    else if constexpr (isOptional<V> || isVector<V>)
        collectEmbedded<typename V::value_type>(out);
    else if constexpr (Record<V>)
        collectSchema<V>(out);
}

template <Record T>
CollectionSpec collectionSpec() {
    CollectionSpec spec;
    spec.name = std::string(T::schemaName);
    spec.schemaId = Schema<T>::id();
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.member; }) {
            using Member = std::remove_cvref_t<decltype(std::declval<T>().*entry.member)>;
            if constexpr (std::is_same_v<Member, Text> || std::is_same_v<Member, QString>) {
                if (entry.flags & Indexed) {
                    const auto member = entry.member;
                    spec.indexes.push_back({std::string(entry.name), [member](const void* record) -> QString {
                                                const auto& value = static_cast<const T*>(record)->*member;
                                                if constexpr (std::is_same_v<Member, Text>)
                                                    return value.value_or(QString());
                                                else
                                                    return value;
                                            }});
                }
            } else if (entry.flags & Indexed) {
                throw StoreError("only text fields can be indexed: " + std::string(entry.name));
            }
            if constexpr (!std::is_same_v<Member, Text>)
                if (entry.flags & Secret)
                    throw StoreError("only optional texts can be secret: " + std::string(entry.name));
        }
    });
    collectSchema<T>(spec.schemas);
    return spec;
}

template <Record T>
std::function<void(Database&)> Database::registrar() {
    return [](Database& database) { database.addCollection<T>(collectionSpec<T>()); };
}

template <Record T>
Task<std::int64_t> Collection<T>::put(T record) {
    loadDeferred(record);
    co_return co_await _database->write([record = std::move(record)](WriteTransaction& tx) { return tx.put(record); });
}

template <Record T>
Task<std::vector<std::int64_t>> Collection<T>::putAll(std::vector<T> records) {
    for (const auto& record : records) loadDeferred(record);
    co_return co_await _database->write(
        [records = std::move(records)](WriteTransaction& tx) { return tx.putAll(records); });
}

template <Record T>
Task<bool> Collection<T>::remove(std::int64_t id) {
    co_return co_await _database->write([id](WriteTransaction& tx) { return tx.remove<T>(id); });
}

template <Record T>
Task<> Collection<T>::clear() {
    co_await _database->write([](WriteTransaction& tx) { tx.clear<T>(); });
}

}  // namespace Store
